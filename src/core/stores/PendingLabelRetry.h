#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "core/platform/OneShotScheduler.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/ShipmentLog.h"

namespace postwick::platform {
class AppPaths;
class Executor;
} // namespace postwick::platform

namespace postwick::stores {

class ErrorLog;
class ShipmentLog;

// Gets the rows of bought labels that the mailing log could not take into it after all: they
// wait in the journal, and are stored at once when this is built (rows kept by an earlier run),
// then on a retry on the main queue that waits longer after each attempt the log refuses.
// A kept row that cannot be added at all is reported in the error log, with one alert an
// attempt; a failure other than a busy log is reported once. Main thread only.
class PendingLabelRetry final {
public:
    static constexpr std::chrono::seconds firstDelay{2};
    static constexpr std::chrono::seconds longestDelay{60};
    // An attempt waits this long at most for another connection's lock: it runs on the main thread.
    static constexpr std::chrono::milliseconds busyWait = ShipmentLog::writeBusyWait;

    // The context of its reports in the error log.
    static constexpr const char* context = "My Mailing Log";

    PendingLabelRetry(ShipmentLog& log, ErrorLog& errorLog, const platform::AppPaths& paths,
                      platform::Executor& mainQueue, platform::OneShotScheduler& scheduler);
    ~PendingLabelRetry();
    PendingLabelRetry(const PendingLabelRetry&) = delete;
    PendingLabelRetry& operator=(const PendingLabelRetry&) = delete;

    [[nodiscard]] const PendingLabelJournal& journal() const noexcept { return m_journal; }

    // Keeps a row the log did not take and schedules its retry. Throws SystemError when the
    // row could not be kept either.
    void keep(const ShipmentRecord& record);
    // Schedules the retry of a row kept through journal().keep() (on a worker: it waits for the disk).
    void retryKept();
    // Stores the kept rows now; a retry is scheduled for what is left.
    void storeKept();

private:
    void scheduleRetry();

    ShipmentLog& m_log;
    ErrorLog& m_errorLog;
    PendingLabelJournal m_journal;
    // The last failure reported, so that a lasting one is told once rather than at every attempt.
    std::string m_reportedFailure;
    platform::Executor& m_mainQueue;
    platform::OneShotScheduler& m_scheduler;
    std::optional<platform::OneShotScheduler::Ticket> m_retry;
    std::chrono::steady_clock::duration m_delay = firstDelay;
    // Work posted to the main queue does nothing once this is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace postwick::stores
