#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/platform/Executor.h"

namespace postwick::test {

// A main queue for core tests whose posts come from other threads: the test waits for the
// next post (woken by it, not sleeping) and runs it on its own thread.
class WaitingExecutor final : public platform::Executor {
public:
    void post(std::function<void()> work) override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_queue.push_back(std::move(work));
        }
        m_posted.notify_all();
    }

    // Waits for one post (10 s at most, then false) and runs it.
    bool runNext()
    {
        std::function<void()> work;
        {
            std::unique_lock lock(m_mutex);
            if (!m_posted.wait_for(lock, std::chrono::seconds(10), [&] { return !m_queue.empty(); })) {
                return false;
            }
            work = std::move(m_queue.front());
            m_queue.pop_front();
        }
        work();
        return true;
    }

    // Runs what is queued now, without waiting.
    std::size_t runPending()
    {
        std::size_t ran = 0;
        for (;;) {
            std::function<void()> work;
            {
                const std::lock_guard lock(m_mutex);
                if (m_queue.empty()) {
                    return ran;
                }
                work = std::move(m_queue.front());
                m_queue.pop_front();
            }
            work();
            ++ran;
        }
    }

    // Spins (yielding, never sleeping) until the condition holds on another thread's account;
    // false after 10 s.
    template <typename Condition>
    [[nodiscard]] static bool waitFor(Condition condition)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::yield();
        }
        return true;
    }

    [[nodiscard]] std::size_t pending() const
    {
        const std::lock_guard lock(m_mutex);
        return m_queue.size();
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_posted;
    std::deque<std::function<void()>> m_queue;
};

} // namespace postwick::test
