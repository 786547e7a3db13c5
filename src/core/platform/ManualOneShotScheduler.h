#pragma once

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <utility>

#include "core/platform/OneShotScheduler.h"

namespace postwick::platform {

// A scheduler whose time moves only when a test says so; due work runs inside advance(),
// on the caller's thread, in deadline order.
class ManualOneShotScheduler final : public OneShotScheduler {
public:
    Ticket schedule(std::chrono::steady_clock::duration delay, std::function<void()> work) override;
    bool cancel(Ticket ticket) override;

    // Moves time on and runs the work that fell due, including work scheduled meanwhile.
    // Returns how many pieces ran.
    std::size_t advance(std::chrono::steady_clock::duration by);
    // Runs everything scheduled, however far off.
    std::size_t fireAll();
    [[nodiscard]] std::size_t pending() const;
    [[nodiscard]] std::chrono::steady_clock::duration elapsed() const;

private:
    using Key = std::pair<std::chrono::steady_clock::duration, Ticket>;

    std::size_t runDue(bool everything);

    mutable std::mutex m_mutex;
    std::map<Key, std::function<void()>> m_pending;
    std::chrono::steady_clock::duration m_now{};
    Ticket m_nextTicket = 1;
};

} // namespace postwick::platform
