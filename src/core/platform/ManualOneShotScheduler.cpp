/*
 * Keeps work in a map ordered by (deadline, ticket), where deadlines are offsets on a virtual
 * clock that starts at zero and moves only through advance() or fireAll(). Work runs on the
 * caller's thread with the lock released, so it may schedule or cancel more.
 */
#include "core/platform/ManualOneShotScheduler.h"

#include <algorithm>

namespace postwick::platform {

OneShotScheduler::Ticket ManualOneShotScheduler::schedule(std::chrono::steady_clock::duration delay,
                                                          std::function<void()> work)
{
    const std::lock_guard lock(m_mutex);
    const Ticket ticket = m_nextTicket++;
    // A negative delay is clamped to zero, making the work due now; equal deadlines run in ticket
    // order, which is scheduling order.
    m_pending.emplace(Key{m_now + std::max(delay, std::chrono::steady_clock::duration::zero()), ticket},
                      std::move(work));
    return ticket;
}

bool ManualOneShotScheduler::cancel(Ticket ticket)
{
    // Declared before the lock so that the withdrawn function is destroyed after the mutex is
    // released.
    std::function<void()> withdrawn;
    const std::lock_guard lock(m_mutex);
    const auto found = std::find_if(m_pending.begin(), m_pending.end(),
                                    [&](const auto& entry) { return entry.first.second == ticket; });
    if (found == m_pending.end()) {
        return false;
    }
    withdrawn = std::move(found->second);
    m_pending.erase(found);
    return true;
}

std::size_t ManualOneShotScheduler::advance(std::chrono::steady_clock::duration by)
{
    {
        const std::lock_guard lock(m_mutex);
        m_now += by;
    }
    return runDue(false);
}

std::size_t ManualOneShotScheduler::fireAll()
{
    return runDue(true);
}

std::size_t ManualOneShotScheduler::runDue(bool everything)
{
    std::size_t ran = 0;
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard lock(m_mutex);
            if (m_pending.empty()) {
                break;
            }
            const auto first = m_pending.begin();
            if (!everything && first->first.first > m_now) {
                break;
            }
            // fireAll() can run work whose deadline lies ahead, so the clock jumps to it: at 0
            // with work due at 5s, fireAll() leaves elapsed() at 5s. It never moves back.
            m_now = std::max(m_now, first->first.first);
            work = std::move(first->second);
            m_pending.erase(first);
        }
        work();
        ++ran;
    }
    return ran;
}

std::size_t ManualOneShotScheduler::pending() const
{
    const std::lock_guard lock(m_mutex);
    return m_pending.size();
}

std::chrono::steady_clock::duration ManualOneShotScheduler::elapsed() const
{
    const std::lock_guard lock(m_mutex);
    return m_now;
}

} // namespace postwick::platform
