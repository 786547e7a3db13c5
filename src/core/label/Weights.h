#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postwick::label {

// A typed pound or ounce text: 0 when empty or starting with white space, else C strtod over
// the whole text (hexadecimal, "inf" and "nan" included), else 0.
[[nodiscard]] double readWeightText(std::string_view text);
// Pounds plus ounces / 16.
[[nodiscard]] double totalPounds(std::string_view weightLb, std::string_view weightOz);
// "2 lb 4.0 oz", "8.0 oz"; a total with no whole-pound form (not finite, beyond 64 bits) as "%g lb".
[[nodiscard]] std::string weightDisplay(double pounds);

// The two weight fields a scale reading in ounces is written as ("2", "5.6").
struct WeightFields {
    std::string pounds;
    std::string ounces;
};
// Nothing for a reading with no whole-pound form.
[[nodiscard]] std::optional<WeightFields> weightFieldsFromOunces(double ounces);

} // namespace postwick::label
