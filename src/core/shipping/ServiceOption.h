#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "core/shipping/Carrier.h"

namespace postwick::shipping {

// The extra service chosen for a parcel; the raw value is the case name ("fedexDirect").
enum class ServiceOption {
    Tracking,
    Signature,
    Certified,
    Adult,
    FedexNone,
    FedexIndirect,
    FedexDirect,
};

[[nodiscard]] std::string_view rawValue(ServiceOption option) noexcept;
// The extra-service menu's title ("USPS Tracking").
[[nodiscard]] std::string_view title(ServiceOption option) noexcept;
// Exact, case-sensitive match of the case name.
[[nodiscard]] std::optional<ServiceOption> serviceOptionFromRawValue(std::string_view text) noexcept;
// All seven, in declaration order.
[[nodiscard]] const std::vector<ServiceOption>& allServiceOptions();
// The options offered for a carrier, in menu order; Adult is the one both offer.
[[nodiscard]] const std::vector<ServiceOption>& serviceOptionsFor(Carrier carrier);

} // namespace postwick::shipping
