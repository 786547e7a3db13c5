#pragma once

#include "core/scale/HidDeviceSource.h"

namespace postwick::scale {

// HID devices through hidapi's hidraw back end. The first source initialises the library,
// on the thread that creates it and so before any worker uses it; the library is never shut
// down, as another source may still use it.
class HidapiDeviceSource final : public HidDeviceSource {
public:
    HidapiDeviceSource();

    [[nodiscard]] std::vector<HidDeviceInfo> enumerate() override;
    [[nodiscard]] std::unique_ptr<HidDevice> open(const std::string& path) override;

private:
    bool m_ready;
};

} // namespace postwick::scale
