#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/scale/HidDevice.h"
#include "core/scale/HidDeviceInfo.h"

namespace postwick::scale {

// Lists and opens HID devices. Used from one thread at a time (the scale watcher's worker).
class HidDeviceSource {
public:
    virtual ~HidDeviceSource() = default;
    // Every HID device present now; nothing when the listing fails.
    [[nodiscard]] virtual std::vector<HidDeviceInfo> enumerate() = 0;
    // Throws HidError with the library's text when the device cannot be opened.
    [[nodiscard]] virtual std::unique_ptr<HidDevice> open(const std::string& path) = 0;
};

} // namespace postwick::scale
