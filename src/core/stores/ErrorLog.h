#pragma once

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/stores/APIErrorEntry.h"
#include "core/stores/ChangeNotifier.h"
#include "core/stores/JsonStoreFile.h"

namespace postwick::platform {
class AppPaths;
class Clock;
class Executor;
class Prompter;
struct DeploymentConfig;
} // namespace postwick::platform

namespace postwick::stores {

// The history of reported failures, newest first, at most 1000 entries, kept in
// "error_log.json" in the data folder. Every workflow reports through record().
//
// The list changes on the main thread; the file is replaced off it, once for all the entries
// applied within one turn of the main queue (a look-up that reports several purchases writes
// it once). What is recorded or applied and not yet on the disk when the log is destroyed is
// written by the destructor.
class ErrorLog final {
public:
    static constexpr std::size_t capacity = 1000;

    // Writes the file on a thread of its own.
    ErrorLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::Prompter& prompter,
             const platform::Clock& clock, const platform::DeploymentConfig& config);
    // Writes the file in work posted to `writeQueue`, which runs it in order, off the main thread.
    ErrorLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::Executor& writeQueue,
             platform::Prompter& prompter, const platform::Clock& clock, const platform::DeploymentConfig& config);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Safe from any thread; returns at once. The entry is added, saved and (when asked, and
    // unless the carrier rejected the request's content) shown in an alert later, on the main queue.
    void record(std::string context, const std::exception& error, bool popup);
    // As above; `onWritten` runs on the main queue once the write that holds the entry is done.
    // The log never reports its own failures: it runs after a write that failed too, but never
    // before the write was made. It does not run when the log is destroyed first.
    void record(std::string context, const std::exception& error, bool popup, std::function<void()> onWritten);

    // As record(), without a pop-up, for a state that is reported again each time it is looked
    // at (a damaged file): only the first report of each context and description in this run
    // is recorded. Safe from any thread.
    void recordOnce(const std::string& context, const std::exception& error);

    // For a process about to be ended without its teardown: a call that writes, on the caller's
    // thread, every entry recorded so far (applied or not), once a write under way is done; no
    // write replaces the file afterwards. It stays valid after the log is gone.
    [[nodiscard]] std::function<void()> lastWrite() const;

    // Main thread.
    [[nodiscard]] const std::vector<APIErrorEntry>& entries() const noexcept { return m_entries; }
    // Empties the log and its file.
    void clear();
    [[nodiscard]] const std::filesystem::path& file() const noexcept;
    ChangeNotifier::ObserverId addObserver(ChangeNotifier::Observer observer);
    void removeObserver(ChangeNotifier::ObserverId id);

private:
    struct Report {
        APIErrorEntry entry;
        bool alert = false;
        std::function<void()> onWritten;
    };
    // The file and the entries waiting for it, shared with the work on the write queue, which
    // may outlive the log.
    struct Disk;

    ErrorLog(const platform::AppPaths& paths, platform::Executor& mainQueue,
             std::unique_ptr<platform::Executor> ownWriteQueue, platform::Executor* writeQueue,
             platform::Prompter& prompter, const platform::Clock& clock, const platform::DeploymentConfig& config);
    void applyNext();
    void apply(Report report);
    void addNewest(APIErrorEntry entry);
    // Asks for one write at the end of the turn.
    void save();
    // The entries as they are now go to the write queue.
    void handOver();
    // The write of that hand-over, and of every earlier one, was made.
    void written(std::uint64_t handOver);

    platform::Executor& m_mainQueue;
    platform::Prompter& m_prompter;
    const platform::Clock& m_clock;
    std::string m_supportContact;
    std::shared_ptr<Disk> m_disk;
    std::vector<APIErrorEntry> m_entries;
    ChangeNotifier m_observers;
    // Reports made and not yet applied, oldest first; each has its work on the main queue.
    std::mutex m_reportsMutex;
    std::deque<Report> m_reports;
    std::mutex m_recordedOnceMutex;
    std::set<std::pair<std::string, std::string>> m_recordedOnce;
    // Main thread: a write is asked for at the end of this turn; hand-overs so far; what waits
    // for the write of a hand-over, in the order of the hand-overs.
    bool m_savePosted = false;
    std::uint64_t m_handedOver = 0;
    std::deque<std::pair<std::uint64_t, std::function<void()>>> m_waitingForDisk;
    // Work posted to the main queue does nothing once the log is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
    // Last, so that its thread has ended before anything else of the log goes.
    std::unique_ptr<platform::Executor> m_ownWriteQueue;
    platform::Executor& m_writeQueue;
};

} // namespace postwick::stores
