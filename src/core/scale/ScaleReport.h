#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace postwick::scale {

// One input report of a USB HID postal scale, decoded.
struct ScaleReport {
    std::uint8_t status = 0;
    std::uint8_t unit = 0;
    // Raw value times ten to the report's exponent, in the report's unit.
    double weight = 0;

    // Reads status, unit, exponent and raw weight. A report of 6 bytes or more that begins
    // with the report ID 3 is read after it; none for fewer than 5 bytes to read.
    [[nodiscard]] static std::optional<ScaleReport> parse(std::span<const std::uint8_t> bytes);

    // Status 2 (stable at zero) or 4 (weight stable).
    [[nodiscard]] bool stable() const noexcept;
    // The weight in ounces this report sets: 0 at or under zero, the converted weight when
    // stable in a known unit, none (the last weight stands) otherwise.
    [[nodiscard]] std::optional<double> acceptedOunces() const noexcept;
};

// A weight in the scale's unit (2 gram, 3 kilogram, 11 ounce, 12 pound) in avoirdupois
// ounces; none for any other unit.
[[nodiscard]] std::optional<double> toOunces(std::uint8_t unit, double weight) noexcept;

} // namespace postwick::scale
