#pragma once

#include <cstdint>
#include <string>

namespace postwick::scale {

// One entry of a HID device listing. A device with several top-level collections is
// listed once per collection, each time with the same path.
struct HidDeviceInfo {
    std::string path;
    std::uint16_t usagePage = 0;
    std::uint16_t usage = 0;
    std::uint16_t vendorId = 0;
    std::uint16_t productId = 0;
    // UTF-8; empty when the device gives none.
    std::string product;
};

} // namespace postwick::scale
