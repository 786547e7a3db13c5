#pragma once

#include <chrono>

namespace postwick::platform {

class CancellationToken;

// Every poll, throttle and pause goes through here so tests never wait for real.
class Sleeper {
public:
    virtual ~Sleeper() = default;
    // Throws CancelledError when the token is cancelled before or during the pause.
    virtual void sleep(std::chrono::milliseconds duration, const CancellationToken* cancel = nullptr) = 0;
};

} // namespace postwick::platform
