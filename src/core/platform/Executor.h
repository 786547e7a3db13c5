#pragma once

#include <functional>

namespace postwick::platform {

// The "main queue": post() queues work to run later on the main thread, never
// inside the caller. Safe to call from any thread.
class Executor {
public:
    virtual ~Executor() = default;
    virtual void post(std::function<void()> work) = 0;
};

} // namespace postwick::platform
