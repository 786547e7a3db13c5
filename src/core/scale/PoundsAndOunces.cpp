#include "core/scale/PoundsAndOunces.h"

#include "core/text/Numbers.h"

namespace postwick::scale {

std::optional<PoundsAndOunces> PoundsAndOunces::split(double ounces)
{
    // The tenths the text will print, read back: the same rounding as "%.1f", to the digit.
    const auto shown = text::parseDouble(text::formatFixed(ounces, 1));
    if (!shown) {
        return std::nullopt;
    }
    const auto pounds = text::toInteger(*shown / 16);
    if (!pounds) {
        return std::nullopt;
    }
    return PoundsAndOunces{*pounds, *shown - 16 * static_cast<double>(*pounds)};
}

} // namespace postwick::scale
