#pragma once

#include <mutex>

namespace postwick::contacts {

// Decides which of two racing callbacks (the work, the time-out) delivers the outcome:
// the first to claim it wins, every later claim is refused.
class ResumeOnce final {
public:
    [[nodiscard]] bool claim()
    {
        const std::lock_guard lock(m_mutex);
        if (m_used) {
            return false;
        }
        m_used = true;
        return true;
    }

private:
    std::mutex m_mutex;
    bool m_used = false;
};

} // namespace postwick::contacts
