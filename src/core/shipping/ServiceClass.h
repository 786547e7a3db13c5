#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/shipping/Carrier.h"

namespace postwick::shipping {

// A carrier's service level. The raw value is the carrier API's service-level token (the
// token of a rate's service level); which carrier and destination a class belongs to follows
// only from serviceClassesFor().
enum class ServiceClass {
    Priority,
    GroundAdvantage,
    Express,
    MediaMail,
    FedexGround,
    FedexHomeDelivery,
    Fedex2Day,
    Fedex2DayAM,
    FedexExpressSaver,
    FedexStandardOvernight,
    FedexPriorityOvernight,
    FedexFirstOvernight,
    FedexIntlGround,
    FedexIntlEconomy,
    FedexIntlPriority,
    FedexIntlPriorityExpress,
    FedexIntlFirst,
    FirstClassIntl,
    PriorityIntl,
    ExpressIntl,
};

[[nodiscard]] std::string_view rawValue(ServiceClass serviceClass) noexcept;
[[nodiscard]] std::string_view displayName(ServiceClass serviceClass) noexcept;
// Exact, case-sensitive match of the service-level token.
[[nodiscard]] std::optional<ServiceClass> serviceClassFromRawValue(std::string_view text) noexcept;
// All twenty, in declaration order.
[[nodiscard]] const std::vector<ServiceClass>& allServiceClasses();
// The classes offered for a carrier and destination, in menu order.
[[nodiscard]] const std::vector<ServiceClass>& serviceClassesFor(Carrier carrier, bool international);

} // namespace postwick::shipping
