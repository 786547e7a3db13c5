/*
 * One worker thread, started in the constructor, drains a mutex-guarded queue in the order posted;
 * post() appends and wakes it, and the destructor raises the stop flag and joins.
 */
#include "core/platform/ThreadExecutor.h"

#include <utility>

namespace postwick::platform {

// m_thread is declared last, so the mutex, queue and flag exist before run() starts.
ThreadExecutor::ThreadExecutor()
    : m_thread([this] { run(); })
{
}

ThreadExecutor::~ThreadExecutor()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void ThreadExecutor::post(std::function<void()> work)
{
    {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(std::move(work));
    }
    m_changed.notify_all();
}

void ThreadExecutor::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        // After the stop flag is raised, work still queued is run; the thread returns only once
        // the queue is empty.
        m_changed.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
        if (m_queue.empty()) {
            return;
        }
        std::function<void()> next = std::move(m_queue.front());
        m_queue.pop_front();
        lock.unlock();
        next();
        // The work's captures are released outside the lock.
        next = nullptr;
        lock.lock();
    }
}

} // namespace postwick::platform
