#pragma once

#include <cstdint>
#include <optional>

namespace postwick::scale {

// A weight split into whole pounds and the ounces left over, as it is shown.
struct PoundsAndOunces {
    std::int64_t pounds = 0;
    double ounces = 0;

    // Rounds to tenths of an ounce first, as the text shows them, so that 15.96 oz is
    // 1 lb 0.0 oz and never "16.0 oz". None when the pounds do not fit a signed 64-bit
    // integer or the weight is not finite.
    [[nodiscard]] static std::optional<PoundsAndOunces> split(double ounces);
};

} // namespace postwick::scale
