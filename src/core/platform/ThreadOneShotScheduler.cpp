/*
 * Runs delayed one-shot work on a single timer thread. Pending work sits in a map keyed by
 * (deadline, ticket), so the earliest due comes first and equal deadlines run in ticket order; a
 * second map from ticket to deadline lets cancel() rebuild that key. Work still pending when the
 * destructor stops the thread is discarded, not run.
 */
#include "core/platform/ThreadOneShotScheduler.h"

namespace postwick::platform {

ThreadOneShotScheduler::ThreadOneShotScheduler()
    : m_thread([this] { run(); })
{
}

ThreadOneShotScheduler::~ThreadOneShotScheduler()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

OneShotScheduler::Ticket ThreadOneShotScheduler::schedule(std::chrono::steady_clock::duration delay,
                                                          std::function<void()> work)
{
    const auto deadline = std::chrono::steady_clock::now() + delay;
    Ticket ticket = 0;
    {
        const std::lock_guard lock(m_mutex);
        // Tickets start at 1 and only grow, so they order work with equal deadlines by when it was
        // scheduled.
        ticket = m_nextTicket++;
        m_pending.emplace(Key{deadline, ticket}, std::move(work));
        m_deadlines.emplace(ticket, deadline);
    }
    m_changed.notify_all();
    return ticket;
}

bool ThreadOneShotScheduler::cancel(Ticket ticket)
{
    std::function<void()> withdrawn;
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_deadlines.find(ticket);
        if (found == m_deadlines.end()) {
            // Also false once the work has started: run() erases the ticket from m_deadlines
            // before calling it.
            return false;
        }
        const auto entry = m_pending.find(Key{found->second, ticket});
        withdrawn = std::move(entry->second);
        m_pending.erase(entry);
        m_deadlines.erase(found);
    }
    // The work's captures are released here, outside the lock.
    return true;
}

void ThreadOneShotScheduler::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_pending.empty()) {
            m_changed.wait(lock);
            continue;
        }
        const auto first = m_pending.begin();
        // A copy: the entry may be cancelled, and freed, while this thread waits.
        const auto deadline = first->first.first;
        if (std::chrono::steady_clock::now() < deadline) {
            // Wakes at the deadline or when schedule() or the destructor notifies, then re-reads
            // the first entry, since an earlier deadline may now lead.
            m_changed.wait_until(lock, deadline);
            continue;
        }
        auto work = std::move(first->second);
        m_deadlines.erase(first->first.second);
        m_pending.erase(first);
        lock.unlock();
        work();
        work = nullptr;
        lock.lock();
    }
}

} // namespace postwick::platform
