#pragma once

#include "core/platform/Clock.h"

namespace postwick::platform {

// The computer's wall clock.
class SystemClock final : public Clock {
public:
    [[nodiscard]] TimePoint now() const override { return std::chrono::system_clock::now(); }
};

} // namespace postwick::platform
