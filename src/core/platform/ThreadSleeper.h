#pragma once

#include "core/platform/Sleeper.h"

namespace postwick::platform {

// Blocks the calling thread for the pause, waking within about 50 ms of a cancellation.
class ThreadSleeper final : public Sleeper {
public:
    void sleep(std::chrono::milliseconds duration, const CancellationToken* cancel = nullptr) override;
};

} // namespace postwick::platform
