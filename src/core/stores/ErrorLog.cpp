#include "core/stores/ErrorLog.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/Executor.h"
#include "core/platform/Prompter.h"
#include "core/platform/ThreadExecutor.h"
#include "core/shipping/PurchaseIncomplete.h"
#include "core/shipping/ShippoError.h"
#include "core/text/Uuid.h"

namespace postwick::stores {

namespace {

constexpr const char* kFileName = "error_log.json";

std::filesystem::path fileIn(const platform::AppPaths& paths)
{
    try {
        return paths.dataFile(kFileName);
    }
    catch (const Error&) {
        // No folder: every save fails quietly and the log lives in memory for this run.
        return paths.dataRoot() / "Postwick" / kFileName;
    }
}

bool isValidationError(const std::exception& error)
{
    // A purchase that could not be followed is judged by what stopped it.
    if (const auto* incomplete = dynamic_cast<const shipping::PurchaseIncomplete*>(&error);
        incomplete != nullptr && incomplete->original()) {
        try {
            std::rethrow_exception(incomplete->original());
        }
        catch (const std::exception& original) {
            return isValidationError(original);
        }
        catch (...) {
            return false;
        }
    }
    const auto* shippo = dynamic_cast<const shipping::ShippoError*>(&error);
    return shippo != nullptr && shippo->kind() == shipping::ShippoError::Kind::Validation;
}

} // namespace

struct ErrorLog::Disk {
    explicit Disk(std::filesystem::path path)
        : file(std::move(path))
    {
    }

    // Writes the newest entries handed over unless a write has taken them already; the
    // hand-over written, or nothing. One write at a time, so the file is replaced in the order
    // of the hand-overs.
    std::optional<std::uint64_t> writeLatest()
    {
        const std::lock_guard lock(writing);
        if (ended) {
            return std::nullopt;
        }
        std::optional<std::vector<APIErrorEntry>> entries;
        std::uint64_t handOver = 0;
        {
            const std::lock_guard handing(latestMutex);
            if (!latest) {
                return std::nullopt;
            }
            entries = std::exchange(latest, std::nullopt);
            handOver = latestHandOver;
        }
        // The log never reports its own failures: the list in memory stays right for this run.
        // Bytes that are not UTF-8 (an error text taken from a server) are written as U+FFFD.
        (void)file.write(nlohmann::json(*entries).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        return handOver;
    }

    // Writes the log as it stands with what is recorded and not yet applied; no write replaces
    // it afterwards, as the process ends after it.
    void writeLast()
    {
        const std::lock_guard lock(writing);
        if (std::exchange(ended, true)) {
            return;
        }
        std::vector<APIErrorEntry> entries;
        {
            const std::lock_guard handing(latestMutex);
            entries.assign(unapplied.rbegin(), unapplied.rend());
            entries.insert(entries.end(), shown.begin(), shown.end());
        }
        if (entries.size() > capacity) {
            entries.resize(capacity);
        }
        (void)file.write(nlohmann::json(entries).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
    }

    std::mutex writing;
    // Read by the log's constructor, then written under `writing` only.
    JsonStoreFile file;
    // Under `writing`: the last write has been made.
    bool ended = false;
    std::mutex latestMutex;
    std::optional<std::vector<APIErrorEntry>> latest;
    std::uint64_t latestHandOver = 0;
    // Under latestMutex, for writeLast(), which cannot wait for the main queue: the entries as the
    // main thread has them, and those recorded that it has not applied yet, oldest first.
    std::vector<APIErrorEntry> shown;
    std::deque<APIErrorEntry> unapplied;
};

ErrorLog::ErrorLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::Prompter& prompter,
                   const platform::Clock& clock, const platform::DeploymentConfig& config)
    : ErrorLog(paths, mainQueue, std::make_unique<platform::ThreadExecutor>(), nullptr, prompter, clock, config)
{
}

ErrorLog::ErrorLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::Executor& writeQueue,
                   platform::Prompter& prompter, const platform::Clock& clock, const platform::DeploymentConfig& config)
    : ErrorLog(paths, mainQueue, nullptr, &writeQueue, prompter, clock, config)
{
}

ErrorLog::ErrorLog(const platform::AppPaths& paths, platform::Executor& mainQueue,
                   std::unique_ptr<platform::Executor> ownWriteQueue, platform::Executor* writeQueue,
                   platform::Prompter& prompter, const platform::Clock& clock, const platform::DeploymentConfig& config)
    : m_mainQueue(mainQueue)
    , m_prompter(prompter)
    , m_clock(clock)
    , m_supportContact(config.supportContact)
    , m_disk(std::make_shared<Disk>(fileIn(paths)))
    , m_ownWriteQueue(std::move(ownWriteQueue))
    , m_writeQueue(writeQueue != nullptr ? *writeQueue : *m_ownWriteQueue)
{
    const auto content = m_disk->file.read();
    if (!content) {
        return;
    }
    try {
        m_entries = nlohmann::json::parse(*content).get<std::vector<APIErrorEntry>>();
    }
    catch (const std::exception&) {
        // nlohmann's own errors and ours alike: the file is not a log this program wrote.
        m_entries.clear();
        m_disk->file.setAside();
    }
    m_disk->shown = m_entries;
}

ErrorLog::~ErrorLog()
{
    // The end of the process loses no entry: what the main queue has not applied yet, and what
    // is applied and not yet written, is written here, after any write under way.
    std::deque<Report> unapplied;
    {
        const std::lock_guard lock(m_reportsMutex);
        unapplied.swap(m_reports);
    }
    for (Report& report : unapplied) {
        addNewest(std::move(report.entry));
    }
    if (!unapplied.empty() || m_savePosted) {
        handOver();
    }
    (void)m_disk->writeLatest();
}

std::function<void()> ErrorLog::lastWrite() const
{
    return [disk = m_disk] { disk->writeLast(); };
}

const std::filesystem::path& ErrorLog::file() const noexcept
{
    return m_disk->file.path();
}

void ErrorLog::record(std::string context, const std::exception& error, bool popup)
{
    record(std::move(context), error, popup, nullptr);
}

void ErrorLog::record(std::string context, const std::exception& error, bool popup, std::function<void()> onWritten)
{
    Report report{
        .entry =
            APIErrorEntry{
                .id = text::newUuid(),
                .date = m_clock.now(),
                .context = std::move(context),
                .detail = error.what(),
            },
        .alert = popup && !isValidationError(error),
        .onWritten = std::move(onWritten),
    };
    {
        const std::lock_guard lock(m_reportsMutex);
        {
            const std::lock_guard handing(m_disk->latestMutex);
            m_disk->unapplied.push_back(report.entry);
        }
        m_reports.push_back(std::move(report));
    }
    // One piece of work per report, each applying the oldest: reports made on different
    // threads are applied in the order they were queued.
    m_mainQueue.post([this, alive = std::weak_ptr<int>(m_lifetime)] {
        if (!alive.expired()) {
            applyNext();
        }
    });
}

void ErrorLog::recordOnce(const std::string& context, const std::exception& error)
{
    {
        const std::lock_guard lock(m_recordedOnceMutex);
        if (!m_recordedOnce.emplace(context, error.what()).second) {
            return;
        }
    }
    record(context, error, false);
}

void ErrorLog::applyNext()
{
    std::optional<Report> next;
    {
        const std::lock_guard lock(m_reportsMutex);
        if (m_reports.empty()) {
            return;
        }
        next.emplace(std::move(m_reports.front()));
        m_reports.pop_front();
    }
    apply(std::move(*next));
}

void ErrorLog::apply(Report report)
{
    std::string message =
        report.entry.context + ": " + report.entry.detail + "\n\nFull history: Window \u25B8 Error Log";
    addNewest(std::move(report.entry));
    if (report.onWritten) {
        // The write asked for below, or the one already asked for this turn, holds the entry.
        m_waitingForDisk.emplace_back(m_handedOver + 1, std::move(report.onWritten));
    }
    save();
    m_observers.notify();
    if (report.alert) {
        m_prompter.show(platform::Alert{
            .style = platform::AlertStyle::Warning,
            .title = "Bad API response, contact " + m_supportContact,
            .message = std::move(message),
            .buttons = {"OK"},
        });
    }
}

void ErrorLog::addNewest(APIErrorEntry entry)
{
    {
        // Every entry added was recorded, in this order.
        const std::lock_guard handing(m_disk->latestMutex);
        m_disk->unapplied.pop_front();
        m_disk->shown.insert(m_disk->shown.begin(), entry);
        if (m_disk->shown.size() > capacity) {
            m_disk->shown.resize(capacity);
        }
    }
    m_entries.insert(m_entries.begin(), std::move(entry));
    if (m_entries.size() > capacity) {
        m_entries.resize(capacity);
    }
}

void ErrorLog::clear()
{
    {
        const std::lock_guard handing(m_disk->latestMutex);
        m_disk->shown.clear();
    }
    m_entries.clear();
    save();
    m_observers.notify();
}

void ErrorLog::save()
{
    if (std::exchange(m_savePosted, true)) {
        return;
    }
    m_mainQueue.post([this, alive = std::weak_ptr<int>(m_lifetime)] {
        if (!alive.expired() && m_savePosted) {
            handOver();
        }
    });
}

void ErrorLog::handOver()
{
    m_savePosted = false;
    const std::uint64_t handOver = ++m_handedOver;
    {
        const std::lock_guard lock(m_disk->latestMutex);
        m_disk->latest = m_entries;
        m_disk->latestHandOver = handOver;
    }
    m_writeQueue.post([this, disk = m_disk, &mainQueue = m_mainQueue, alive = std::weak_ptr<int>(m_lifetime)] {
        if (const std::optional<std::uint64_t> done = disk->writeLatest()) {
            mainQueue.post([this, alive, done = *done] {
                if (!alive.expired()) {
                    written(done);
                }
            });
        }
    });
}

void ErrorLog::written(std::uint64_t handOver)
{
    // Taken out first: a callback may record again.
    std::vector<std::function<void()>> due;
    while (!m_waitingForDisk.empty() && m_waitingForDisk.front().first <= handOver) {
        due.push_back(std::move(m_waitingForDisk.front().second));
        m_waitingForDisk.pop_front();
    }
    for (const auto& onWritten : due) {
        onWritten();
    }
}

ChangeNotifier::ObserverId ErrorLog::addObserver(ChangeNotifier::Observer observer)
{
    return m_observers.add(std::move(observer));
}

void ErrorLog::removeObserver(ChangeNotifier::ObserverId id)
{
    m_observers.remove(id);
}

} // namespace postwick::stores
