/*
 * Decodes a scale input report into a ScaleReport, and converts its weight to ounces by unit code,
 * accepting only stable or zero readings.
 */
#include "core/scale/ScaleReport.h"

#include <cmath>

namespace postwick::scale {

namespace {
constexpr std::uint8_t reportId = 3;
constexpr std::uint8_t statusAtZero = 2;
constexpr std::uint8_t statusStable = 4;
constexpr std::uint8_t statusUnderZero = 5;
constexpr double gramsPerOunce = 28.349523125;
} // namespace

std::optional<ScaleReport> ScaleReport::parse(std::span<const std::uint8_t> bytes)
{
    // Drops a leading report id only when six bytes are present. For example,
    // {3,4,12,0xFF,0x2C,0x01} gives raw 0x012C = 300, exponent −1 and weight 30.
    if (bytes.size() >= 6 && bytes[0] == reportId) {
        bytes = bytes.subspan(1);
    }
    if (bytes.size() < 5) {
        return std::nullopt;
    }
    // The exponent byte is signed, so 0xFF means −1.
    const int exponent = static_cast<std::int8_t>(bytes[2]);
    const double raw = bytes[3] | (bytes[4] << 8);
    // Dividing by an exact power of ten keeps 300 × 10^-1 at exactly 30.
    const double weight = exponent >= 0 ? raw * std::pow(10.0, exponent) : raw / std::pow(10.0, -exponent);
    return ScaleReport{bytes[0], bytes[1], weight};
}

bool ScaleReport::stable() const noexcept
{
    return status == statusAtZero || status == statusStable;
}

std::optional<double> ScaleReport::acceptedOunces() const noexcept
{
    switch (status) {
    case statusAtZero:
    // A reading below zero is accepted as 0 oz. Any other status outside the three named ones
    // yields nothing.
    case statusUnderZero:
        return 0.0;
    case statusStable:
        return toOunces(unit, weight);
    default:
        return std::nullopt;
    }
}

std::optional<double> toOunces(std::uint8_t unit, double weight) noexcept
{
    // Units 2 and 3 are converted as grams and kilograms, and 12 as pounds (×16). Unit 11 is
    // already ounces.
    switch (unit) {
    case 2:
        return weight / gramsPerOunce;
    case 3:
        return weight * 1000 / gramsPerOunce;
    case 11:
        return weight;
    case 12:
        return weight * 16;
    default:
        return std::nullopt;
    }
}

} // namespace postwick::scale
