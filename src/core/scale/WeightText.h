#pragma once

#include <optional>
#include <string>

namespace postwick::scale {

// "12.5 oz" below a pound, "2 lb 3.3 oz" from a pound on (C locale always). A weight too
// large to count in whole pounds is "%g oz", e.g. "6.5535e+131 oz".
[[nodiscard]] std::string weightText(double ounces);

// The scale's status text: the weight when there is one, else "—" while a scale is
// connected and "No scale" while none is.
[[nodiscard]] std::string scaleDisplayText(const std::optional<double>& ounces, bool connected);

} // namespace postwick::scale
