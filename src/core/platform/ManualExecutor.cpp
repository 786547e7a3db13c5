/*
 * Queues posted work under a mutex and runs it only when a test calls runOne() or runAll(), on the
 * caller's thread.
 */
#include "core/platform/ManualExecutor.h"

namespace postwick::platform {

void ManualExecutor::post(std::function<void()> work)
{
    std::lock_guard lock(m_mutex);
    m_queue.push_back(std::move(work));
}

std::size_t ManualExecutor::runAll()
{
    std::size_t ran = 0;
    while (runOne()) {
        ++ran;
    }
    return ran;
}

bool ManualExecutor::runOne()
{
    std::function<void()> next;
    {
        std::lock_guard lock(m_mutex);
        if (m_queue.empty()) {
            return false;
        }
        next = std::move(m_queue.front());
        m_queue.pop_front();
    }
    // The work runs after the lock is released, so it may post more work without deadlocking;
    // runAll() then runs that too.
    next();
    return true;
}

std::size_t ManualExecutor::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

} // namespace postwick::platform
