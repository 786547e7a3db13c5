#pragma once

#include <deque>
#include <mutex>

#include "core/platform/Executor.h"

namespace postwick::platform {

// A main queue that runs only when asked: tests see exactly when posted work happens.
class ManualExecutor final : public Executor {
public:
    void post(std::function<void()> work) override;
    // Runs queued work, including work queued while running, until the queue is empty.
    // Returns how many items ran.
    std::size_t runAll();
    // Runs the oldest queued work only; false when there was none.
    bool runOne();
    [[nodiscard]] std::size_t pending() const;

private:
    mutable std::mutex m_mutex;
    std::deque<std::function<void()>> m_queue;
};

} // namespace postwick::platform
