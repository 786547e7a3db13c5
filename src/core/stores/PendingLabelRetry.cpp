#include "core/stores/PendingLabelRetry.h"

#include <algorithm>
#include <exception>

#include "core/platform/Executor.h"

namespace postwick::stores {

PendingLabelRetry::PendingLabelRetry(ShipmentLog& log, const platform::AppPaths& paths, platform::Executor& mainQueue,
                                     platform::OneShotScheduler& scheduler)
    : m_log(log)
    , m_journal(paths)
    , m_mainQueue(mainQueue)
    , m_scheduler(scheduler)
{
    storeKept();
}

PendingLabelRetry::~PendingLabelRetry()
{
    if (m_retry) {
        m_scheduler.cancel(*m_retry);
    }
}

void PendingLabelRetry::keep(const ShipmentRecord& record)
{
    m_journal.keep(record);
    // A retry already waiting takes this row too.
    if (!m_retry) {
        m_delay = firstDelay;
        scheduleRetry();
    }
}

void PendingLabelRetry::storeKept()
{
    m_retry.reset();
    try {
        m_journal.storeInto(m_log, busyWait);
        m_delay = firstDelay;
    }
    catch (const std::exception&) {
        // The log is still busy or refusing: the rows stay kept, and the next attempt waits longer.
        m_delay = std::min<std::chrono::steady_clock::duration>(m_delay * 2, longestDelay);
        scheduleRetry();
    }
}

void PendingLabelRetry::scheduleRetry()
{
    // The work starts on the scheduler's thread, where only the main queue may be touched.
    m_retry = m_scheduler.schedule(m_delay, [this, &mainQueue = m_mainQueue, alive = std::weak_ptr<int>(m_lifetime)] {
        mainQueue.post([this, alive] {
            if (!alive.expired()) {
                storeKept();
            }
        });
    });
}

} // namespace postwick::stores
