#pragma once

#include <string>

namespace postwick::shipping {

// A built-in box of the company's own, with its inside dimensions in inches.
struct PresetBox {
    std::string id; // stable key of the row
    std::string name;
    std::string length;
    std::string width;
    std::string height;
    std::string icon; // image name among the application's resources
};

} // namespace postwick::shipping
