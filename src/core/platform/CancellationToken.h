#pragma once

#include <atomic>

namespace postwick::platform {

// Shared flag a caller sets to stop a long operation; operations check it between steps.
class CancellationToken {
public:
    void cancel() noexcept { m_cancelled.store(true, std::memory_order_relaxed); }
    [[nodiscard]] bool isCancelled() const noexcept { return m_cancelled.load(std::memory_order_relaxed); }
    // Throws CancelledError when cancelled.
    void throwIfCancelled() const;

private:
    std::atomic<bool> m_cancelled{false};
};

} // namespace postwick::platform
