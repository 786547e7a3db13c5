#pragma once

#include <exception>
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
class ErrorLog final {
public:
    static constexpr std::size_t capacity = 1000;

    ErrorLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::Prompter& prompter,
             const platform::Clock& clock, const platform::DeploymentConfig& config);
    ~ErrorLog();
    ErrorLog(const ErrorLog&) = delete;
    ErrorLog& operator=(const ErrorLog&) = delete;

    // Safe from any thread; returns at once. The entry is added, saved and (when asked, and
    // unless the carrier rejected the request's content) shown in an alert later, on the main queue.
    void record(std::string context, const std::exception& error, bool popup);

    // As record(), without a pop-up, for a state that is reported again each time it is looked
    // at (a damaged file): only the first report of each context and description in this run
    // is recorded. Safe from any thread.
    void recordOnce(const std::string& context, const std::exception& error);

    // Main thread.
    [[nodiscard]] const std::vector<APIErrorEntry>& entries() const noexcept { return m_entries; }
    // Empties the log and its file.
    void clear();
    [[nodiscard]] const std::filesystem::path& file() const noexcept { return m_file.path(); }
    ChangeNotifier::ObserverId addObserver(ChangeNotifier::Observer observer);
    void removeObserver(ChangeNotifier::ObserverId id);

private:
    void apply(APIErrorEntry entry, bool popup);
    void save();

    platform::Executor& m_mainQueue;
    platform::Prompter& m_prompter;
    const platform::Clock& m_clock;
    std::string m_supportContact;
    JsonStoreFile m_file;
    std::vector<APIErrorEntry> m_entries;
    ChangeNotifier m_observers;
    std::mutex m_recordedOnceMutex;
    std::set<std::pair<std::string, std::string>> m_recordedOnce;
    // Work posted to the main queue does nothing once the log is gone.
    std::shared_ptr<int> m_lifetime = std::make_shared<int>(0);
};

} // namespace postwick::stores
