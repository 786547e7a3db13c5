/*
 * Converts between the pound and ounce text fields and one pound total. readWeightText parses each
 * field and totalPounds combines them. weightDisplay and weightFieldsFromOunces split a total back
 * into whole pounds (through text::toInteger) and an ounce remainder shown to one decimal.
 */
#include "core/label/Weights.h"

#include <cstdint>

#include "core/text/Numbers.h"

namespace postwick::label {

double readWeightText(std::string_view text)
{
    // strtod would skip leading white space; a text that starts with it counts as nothing.
    if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) {
        return 0;
    }
    return text::parseCDouble(text).value_or(0);
}

double totalPounds(std::string_view weightLb, std::string_view weightOz)
{
    // 0.0625 is 1/16, so "2" and "4" give 2 + 4 × 0.0625 = 2.25.
    return readWeightText(weightLb) + readWeightText(weightOz) * 0.0625;
}

std::string weightDisplay(double pounds)
{
    const std::optional<std::int64_t> whole = text::toInteger(pounds);
    if (!whole) {
        return text::formatGeneral(pounds) + " lb";
    }
    // With 2.25 and a whole part of 2, the remainder is 0.25 × 16 = 4.0 ounces.
    const double ounces = (pounds - static_cast<double>(*whole)) * 16;
    // Below one pound the pound part is dropped: 0.5 gives "8.0 oz".
    if (*whole >= 1) {
        return std::to_string(*whole) + " lb " + text::formatFixed(ounces, 1) + " oz";
    }
    return text::formatFixed(ounces, 1) + " oz";
}

std::optional<WeightFields> weightFieldsFromOunces(double ounces)
{
    const double pounds = ounces * 0.0625;
    const std::optional<std::int64_t> whole = text::toInteger(pounds);
    if (!whole) {
        return std::nullopt;
    }
    // For 37.6 ounces the total is 2.35 pounds; with a whole part of 2 the fields become "2" and
    // "5.6".
    return WeightFields{std::to_string(*whole), text::formatFixed((pounds - static_cast<double>(*whole)) * 16, 1)};
}

} // namespace postwick::label
