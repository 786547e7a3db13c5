#pragma once

#include <string>

namespace postwick::shipping {

// The package handed to rating, as the label workflow fills it (texts as typed).
struct ShippoParcel {
    std::string length;
    std::string width;
    std::string height;
    std::string distanceUnit; // "in"
    std::string weight;       // pounds with three decimals
    std::string massUnit;     // "lb"
};

} // namespace postwick::shipping
