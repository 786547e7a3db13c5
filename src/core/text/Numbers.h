#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace postwick::text {

// Locale-independent numbers: the C locale always, whatever setlocale() says.

// The whole text must be a finite decimal number (leading/trailing white space not allowed).
[[nodiscard]] std::optional<double> parseDouble(std::string_view text);
// The whole text must be a decimal integer in range.
[[nodiscard]] std::optional<std::int64_t> parseInteger(std::string_view text);
// printf "%.<decimals>f"; non-finite values give "nan"/"inf"/"-inf".
[[nodiscard]] std::string formatFixed(double value, int decimals);
// printf "%g".
[[nodiscard]] std::string formatGeneral(double value);
// A double converted to an integer only when finite and in range.
[[nodiscard]] std::optional<std::int64_t> toInteger(double value) noexcept;

} // namespace postwick::text
