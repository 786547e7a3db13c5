#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace postwick::platform {

// Runs work once after a delay on the monotonic clock (a change of the wall clock moves
// nothing): the deadline of a time-out, a burst's quiet gap. The work runs on the scheduler's
// own thread; post to the main queue from it when it touches main-thread state.
class OneShotScheduler {
public:
    using Ticket = std::uint64_t;

    virtual ~OneShotScheduler() = default;
    virtual Ticket schedule(std::chrono::steady_clock::duration delay, std::function<void()> work) = 0;
    // True when the work was withdrawn before it started; false when it has run, is running
    // or was never scheduled.
    virtual bool cancel(Ticket ticket) = 0;
};

} // namespace postwick::platform
