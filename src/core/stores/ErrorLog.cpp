#include "core/stores/ErrorLog.h"

#include <nlohmann/json.hpp>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/Clock.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/Executor.h"
#include "core/platform/Prompter.h"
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

ErrorLog::ErrorLog(const platform::AppPaths& paths, platform::Executor& mainQueue, platform::Prompter& prompter,
                   const platform::Clock& clock, const platform::DeploymentConfig& config)
    : m_mainQueue(mainQueue)
    , m_prompter(prompter)
    , m_clock(clock)
    , m_supportContact(config.supportContact)
    , m_file(fileIn(paths))
{
    const auto content = m_file.read();
    if (!content) {
        return;
    }
    try {
        m_entries = nlohmann::json::parse(*content).get<std::vector<APIErrorEntry>>();
    }
    catch (const std::exception&) {
        // nlohmann's own errors and ours alike: the file is not a log this program wrote.
        m_entries.clear();
        m_file.setAside();
    }
}

ErrorLog::~ErrorLog() = default;

void ErrorLog::record(std::string context, const std::exception& error, bool popup)
{
    APIErrorEntry entry{
        .id = text::newUuid(),
        .date = m_clock.now(),
        .context = std::move(context),
        .detail = error.what(),
    };
    const bool alert = popup && !isValidationError(error);
    m_mainQueue.post([this, alive = std::weak_ptr<int>(m_lifetime), entry = std::move(entry), alert]() mutable {
        if (!alive.expired()) {
            apply(std::move(entry), alert);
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

void ErrorLog::apply(APIErrorEntry entry, bool popup)
{
    std::string message = entry.context + ": " + entry.detail + "\n\nFull history: Window \u25B8 Error Log";
    m_entries.insert(m_entries.begin(), std::move(entry));
    if (m_entries.size() > capacity) {
        m_entries.resize(capacity);
    }
    save();
    m_observers.notify();
    if (popup) {
        m_prompter.show(platform::Alert{
            .style = platform::AlertStyle::Warning,
            .title = "Bad API response, contact " + m_supportContact,
            .message = std::move(message),
            .buttons = {"OK"},
        });
    }
}

void ErrorLog::clear()
{
    m_entries.clear();
    save();
    m_observers.notify();
}

void ErrorLog::save()
{
    // The log never reports its own failures: the list in memory stays right for this run.
    // Bytes that are not UTF-8 (an error text taken from a server) are written as U+FFFD.
    (void)m_file.write(nlohmann::json(m_entries).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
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
