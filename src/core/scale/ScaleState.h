#pragma once

#include <optional>
#include <string>

namespace postwick::scale {

// What the scale publishes.
struct ScaleState {
    // A matching scale is attached.
    bool connected = false;
    // The last counted report's status was 2 (stable at zero) or 4 (weight stable).
    bool stable = false;
    // The last accepted weight in ounces; never negative.
    std::optional<double> ounces;
    // The current scale's product name; empty while none is attached.
    std::string deviceName;

    bool operator==(const ScaleState&) const = default;
};

} // namespace postwick::scale
