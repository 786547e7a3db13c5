#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

namespace postwick::scale {

// An open HID device; closing it is destroying it. Used from one thread at a time.
class HidDevice {
public:
    virtual ~HidDevice() = default;
    // Waits at most `timeout` for one input report and copies it into `buffer`: its length,
    // or 0 when none came. Throws HidError when the device can no longer be read.
    [[nodiscard]] virtual std::size_t read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) = 0;
};

} // namespace postwick::scale
