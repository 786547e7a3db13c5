#pragma once

#include <chrono>

namespace postwick::platform {

using TimePoint = std::chrono::system_clock::time_point;

// Every "now" and "today" of the system comes from here.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual TimePoint now() const = 0;
};

} // namespace postwick::platform
