#include "core/stores/PendingLabelRetry.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "core/Error.h"
#include "core/platform/Executor.h"
#include "core/stores/ErrorLog.h"

namespace postwick::stores {

namespace {

std::string setAsideText(const PendingLabelJournal::SetAside& aside)
{
    const auto orUnknown = [](const std::string& text) { return text.empty() ? std::string("unknown") : text; };
    return "A label kept for My Mailing Log could not be added: " + aside.reason + " Transaction " +
           orUnknown(aside.transactionID) + ", tracking number " + orUnknown(aside.tracking) + "; its row is in " +
           aside.file.string() + ".";
}

} // namespace

PendingLabelRetry::PendingLabelRetry(ShipmentLog& log, ErrorLog& errorLog, const platform::AppPaths& paths,
                                     platform::Executor& mainQueue, platform::OneShotScheduler& scheduler)
    : m_log(log)
    , m_errorLog(errorLog)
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
    retryKept();
}

void PendingLabelRetry::retryKept()
{
    // A retry already waiting takes this row too.
    if (!m_retry) {
        m_delay = firstDelay;
        scheduleRetry();
    }
}

void PendingLabelRetry::storeKept()
{
    m_retry.reset();
    bool alerted = false;
    const auto report = [this, &alerted](const PendingLabelJournal::SetAside& aside) {
        // Each label has its entry; the clerk is shown the first, and the log holds the rest.
        m_errorLog.record(context, Error(setAsideText(aside)), !std::exchange(alerted, true));
    };
    try {
        m_journal.storeInto(m_log, busyWait, report);
        m_delay = firstDelay;
        m_reportedFailure.clear();
    }
    catch (const std::exception& error) {
        // A busy log is what the retry is for; anything else (an unreadable folder, a log that
        // does not open) would otherwise leave the kept labels waiting unseen.
        const auto* databaseError = dynamic_cast<const DatabaseError*>(&error);
        const bool busy = databaseError != nullptr && databaseError->cause() == DatabaseError::Cause::Busy;
        if (!busy && m_reportedFailure != error.what()) {
            m_reportedFailure = error.what();
            m_errorLog.record(context, error, true);
        }
        // The rows stay kept, and the next attempt waits longer.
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
