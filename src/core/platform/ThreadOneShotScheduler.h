#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "core/platform/OneShotScheduler.h"

namespace postwick::platform {

// One timer thread for every deadline. Work due together runs in the order it was scheduled;
// a long piece of work delays the next, so work here only posts or flips a flag.
class ThreadOneShotScheduler final : public OneShotScheduler {
public:
    ThreadOneShotScheduler();
    ~ThreadOneShotScheduler() override;
    ThreadOneShotScheduler(const ThreadOneShotScheduler&) = delete;
    ThreadOneShotScheduler& operator=(const ThreadOneShotScheduler&) = delete;

    Ticket schedule(std::chrono::steady_clock::duration delay, std::function<void()> work) override;
    bool cancel(Ticket ticket) override;

private:
    using Key = std::pair<std::chrono::steady_clock::time_point, Ticket>;

    void run();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::map<Key, std::function<void()>> m_pending;
    std::map<Ticket, std::chrono::steady_clock::time_point> m_deadlines;
    Ticket m_nextTicket = 1;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace postwick::platform
