#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace postwick::text {

// Locale-independent numbers: the C locale always, whatever setlocale() says.

// The whole text must be a finite decimal number in range: optional sign, digits with an
// optional point, optional exponent. No white space, "nan", "inf" or hexadecimal form.
[[nodiscard]] std::optional<double> parseDouble(std::string_view text);
// Reads exactly as C's strtod in the C locale (hexadecimal form, "inf" and "nan" included,
// leading white space skipped); the whole text must be consumed. Overflow gives ±inf.
[[nodiscard]] std::optional<double> parseCDouble(std::string_view text);
// The whole text must be a decimal integer in range (optional sign, no white space).
[[nodiscard]] std::optional<std::int64_t> parseInteger(std::string_view text);
// printf "%.<decimals>f" (a negative count as 0); non-finite values give "nan"/"inf"/"-inf".
[[nodiscard]] std::string formatFixed(double value, int decimals);
// printf "%g"; non-finite values as above.
[[nodiscard]] std::string formatGeneral(double value);
// A double truncated toward zero to an integer, only when finite and in range.
[[nodiscard]] std::optional<std::int64_t> toInteger(double value) noexcept;

} // namespace postwick::text
