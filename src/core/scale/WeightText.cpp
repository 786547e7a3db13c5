/*
 * Turns a weight in ounces into display text. PoundsAndOunces splits it into pounds and ounces,
 * and when the split fails the text falls back to a plain ounce figure.
 */
#include "core/scale/WeightText.h"

#include "core/scale/PoundsAndOunces.h"
#include "core/text/Numbers.h"

namespace postwick::scale {

std::string weightText(double ounces)
{
    const auto split = PoundsAndOunces::split(ounces);
    if (!split) {
        return text::formatGeneral(ounces) + " oz";
    }
    const std::string rest = text::formatFixed(split->ounces, 1) + " oz";
    if (split->pounds < 1) {
        return rest;
    }
    return std::to_string(split->pounds) + " lb " + rest;
}

std::string scaleDisplayText(const std::optional<double>& ounces, bool connected)
{
    if (ounces) {
        return weightText(*ounces);
    }
    // Reached only when there is no weight.
    return connected ? "—" : "No scale";
}

} // namespace postwick::scale
