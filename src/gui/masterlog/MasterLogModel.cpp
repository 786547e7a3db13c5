/*
 * Keeps the master log's date range, fetched entries, selection, status and busy flag, and runs
 * its actions. load copies the range and the shared cancellation token, then runs
 * ShippoClient::masterLog through inBackground. When it resumes, it drops the answer if the model
 * is gone or cancelled; otherwise it stores the entries or reports the error. The first load
 * starts by itself through loadWhenDue, which needs the Master Log tab selected, a key present and
 * no earlier load. It is tried again on every tab change, key-state notice and show. Each setter
 * emits its signal only when the value actually changes.
 */
#include "gui/masterlog/MasterLogModel.h"

#include <exception>
#include <filesystem>
#include <utility>

#include <QPointer>
#include <QStringList>

#include "core/logs/MasterLogText.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CancellationToken.h"
#include "core/shipping/ShippoClient.h"
#include "core/stores/ErrorLog.h"
#include "core/text/Dates.h"
#include "gui/common/Background.h"
#include "gui/common/Clipboard.h"
#include "gui/common/DesktopServices.h"
#include "gui/common/FileDialogs.h"
#include "gui/common/UrlOpener.h"
#include "gui/state/AppState.h"

namespace postwick::gui::masterlog {

namespace {

constexpr int rangeDays = 15;

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

MasterLogModel::MasterLogModel(state::AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_cancel(std::make_shared<platform::CancellationToken>())
{
    // The starting range runs from 15 local days ago up to now on the state's clock.
    const TimePoint now = m_state.clock().now();
    m_fromDate = text::addLocalDays(now, -rangeDays);
    m_toDate = now;
    connect(&m_state, &state::AppState::tabChanged, this, [this] { loadWhenDue(); });
    // The saved key may be read only after the tab was chosen: the first load waits for whichever comes last.
    connect(&m_state, &state::AppState::keyStateChanged, this, [this] { loadWhenDue(); });
}

MasterLogModel::~MasterLogModel()
{
    // load holds its own copy of the token, so it can still see this cancellation after the model
    // is deleted.
    m_cancel->cancel();
}

void MasterLogModel::setFromDate(TimePoint date)
{
    if (date != m_fromDate) {
        m_fromDate = date;
        Q_EMIT fromDateChanged();
    }
}

void MasterLogModel::setToDate(TimePoint date)
{
    if (date != m_toDate) {
        m_toDate = date;
        Q_EMIT toDateChanged();
    }
}

void MasterLogModel::setSelection(const std::optional<std::string>& id)
{
    if (id != m_selection) {
        m_selection = id;
        Q_EMIT selectionChanged();
    }
}

void MasterLogModel::setBusy(bool busy)
{
    if (busy != m_busy) {
        m_busy = busy;
        Q_EMIT busyChanged();
    }
}

void MasterLogModel::setStatus(const QString& status)
{
    if (status != m_status) {
        m_status = status;
        Q_EMIT statusChanged();
    }
}

void MasterLogModel::setLoadedOnce(bool loaded)
{
    if (loaded != m_loadedOnce) {
        m_loadedOnce = loaded;
        Q_EMIT loadedOnceChanged();
    }
}

// A linear search by id. It returns null when the selected id is not among the current entries, as
// after a reload without that label, while the selection itself is kept.
const shipping::MasterEntry* MasterLogModel::selectedEntry() const
{
    if (!m_selection) {
        return nullptr;
    }
    for (const auto& entry : m_entries) {
        if (entry.id == *m_selection) {
            return &entry;
        }
    }
    return nullptr;
}

QString MasterLogModel::summaryLine() const
{
    return qs(logs::summaryLine(m_entries));
}

bool MasterLogModel::canCopyTracking() const
{
    const auto* entry = selectedEntry();
    return entry != nullptr && !entry->tracking.empty();
}

bool MasterLogModel::canTrackOnline() const
{
    const auto* entry = selectedEntry();
    return entry != nullptr && !entry->trackingURL.empty();
}

// Reading the key state is the state's own background work; here it is only looked at.
void MasterLogModel::readKeyPresent()
{
    // Any key mode other than None counts as present.
    const bool present = m_state.keyMode() != state::KeyMode::None;
    if (present != m_keyPresent) {
        m_keyPresent = present;
        Q_EMIT keyPresentChanged();
    }
}

void MasterLogModel::onShown()
{
    loadWhenDue();
}

void MasterLogModel::loadWhenDue()
{
    readKeyPresent();
    // loadedOnce is set at the start of load itself, so even a failed first load is not repeated
    // automatically; later loads come only from explicit calls.
    if (m_state.tab() == state::MainTab::MasterLog && !m_loadedOnce && m_keyPresent) {
        (void)load();
    }
}

QCoro::Task<> MasterLogModel::load()
{
    // These change before the first suspension, so callers see busy and cleared status as soon as
    // load returns its task.
    setBusy(true);
    setStatus(QString());
    setLoadedOnce(true);

    // The QPointer shows whether the model was deleted while the background call ran.
    const QPointer<MasterLogModel> self(this);
    const shipping::ShippoClient& client = m_state.shippo();
    const TimePoint from = m_fromDate;
    const TimePoint to = m_toDate;
    const auto cancel = m_cancel;
    // Only the range and the shared token are captured by value; the client is captured by
    // reference.
    auto work = [&client, cancel, from, to] { return client.masterLog(from, to, cancel.get()); };

    std::optional<shipping::MasterLog> log;
    std::exception_ptr failure;
    try {
        log = co_await inBackground(work);
    }
    catch (...) {
        failure = std::current_exception();
    }
    // A deleted or cancelled model returns without touching any member, not even busy.
    if (!self || cancel->isCancelled()) {
        co_return;
    }
    if (failure) {
        try {
            // Rethrown only to read the message: it goes into the status and into the error log.
            std::rethrow_exception(failure);
        }
        catch (const std::exception& error) {
            setStatus(qs(error.what()));
            m_state.errorLog().record("Master Log", error, true);
        }
    }
    else {
        // Only reached without failure, so log holds a value. The entries are replaced wholesale
        // and the selection id is kept as it was.
        m_entries = std::move(log->entries);
        m_truncated = log->truncated;
        Q_EMIT entriesChanged();
    }
    // Busy is cleared after success and after error alike.
    setBusy(false);
}

QCoro::Task<> MasterLogModel::lastFifteenDays()
{
    const TimePoint now = m_state.clock().now();
    setFromDate(text::addLocalDays(now, -rangeDays));
    setToDate(now);
    // Returns load's task so the caller can await the new fetch.
    return load();
}

void MasterLogModel::copyTracking()
{
    const auto* entry = selectedEntry();
    if (entry == nullptr || entry->tracking.empty()) {
        return;
    }
    const QString tracking = qs(entry->tracking);
    m_state.desktop().clipboard.setText(tracking);
    setStatus(QStringLiteral("Copied tracking ") + tracking);
}

void MasterLogModel::trackOnline()
{
    const auto* entry = selectedEntry();
    if (entry == nullptr || entry->trackingURL.empty()) {
        return;
    }
    // Only a web page is opened; the opener refuses anything else.
    (void)m_state.desktop().urlOpener.open(qs(entry->trackingURL));
}

QCoro::Task<> MasterLogModel::exportCSV(QWidget* parent)
{
    const QPointer<MasterLogModel> self(this);
    // The proposed file name is built from the current time on the state's clock.
    const QString proposed = qs(logs::masterLogFileName(m_state.clock().now()));
    // Named: g++ 12 mishandles temporaries built inside a co_await expression.
    const QStringList filters{QStringLiteral("CSV (*.csv)")};
    const QString suffix = QStringLiteral("csv");
    const std::optional<QString> chosen =
        co_await m_state.desktop().fileDialogs.saveFile(parent, QString(), proposed, filters, suffix);
    // Nothing is written if the chooser was cancelled, returned an empty path, or the model was
    // deleted while it was open.
    if (!self || !chosen || chosen->isEmpty()) {
        co_return;
    }
    const std::filesystem::path path = chosen->toStdString();
    try {
        platform::AppPaths::writeSharedAtomically(path, logs::masterLogCSV(m_entries));
        // With 42 entries this reads "Exported 42 rows to" followed by the file's name alone,
        // without its folder.
        setStatus(QStringLiteral("Exported %1 rows to %2")
                      .arg(m_entries.size())
                      .arg(QString::fromStdString(path.filename().string())));
    }
    catch (const std::exception& error) {
        setStatus(QStringLiteral("Export failed: ") + qs(error.what()));
        m_state.errorLog().record("Master Log Export", error, true);
    }
}

} // namespace postwick::gui::masterlog
