#pragma once

#include <optional>
#include <string_view>

#include "core/label/PullDownMenu.h"
#include "core/shipping/Carrier.h"
#include "core/shipping/ServiceOption.h"

namespace postwick::label {

// The extra-service pull-down: the carrier's options, the current one checked; a row's code
// is the option's raw value.
struct ServiceMenu final {
    [[nodiscard]] static std::optional<std::string_view> iconResource(shipping::ServiceOption option) noexcept;
    [[nodiscard]] static PullDownMenu build(shipping::ServiceOption selection, shipping::Carrier carrier);
    // Nothing for a code that is no option's raw value.
    [[nodiscard]] static std::optional<shipping::ServiceOption> decode(std::string_view code);
};

} // namespace postwick::label
