/*
 * Drives one mailing-log screen over the application's shared shipment log. It mirrors the log's
 * rows, formatting their dates each time the log notifies, and runs each user action as a
 * coroutine that does slow work through inBackground and then reports on the status line. Before
 * their first suspension, the action coroutines copy what they need into locals and hold a
 * QPointer to the model, so later steps touch the model only through that pointer. Reprints are
 * serialized by beginPrinting and endPrinting. Imports and exports are serialized by beginWork and
 * endWork, with a shared progress value that the timer polls.
 */
#include "gui/mailinglog/MailingLogModel.h"

#include <algorithm>
#include <exception>
#include <filesystem>

#include <QBuffer>
#include <QPdfDocument>
#include <QScopeGuard>

#include "core/Error.h"
#include "core/logs/MailingLogTexts.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/Settings.h"
#include "core/platform/TransportError.h"
#include "core/printing/LabelPrinter.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoError.h"
#include "core/stores/DeskNotices.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Dates.h"
#include "gui/common/Background.h"
#include "gui/common/Clipboard.h"
#include "gui/common/FileDialogs.h"
#include "gui/common/PdfPrintService.h"
#include "gui/common/UrlOpener.h"
#include "gui/state/AppState.h"
#include "gui/state/MainTab.h"

namespace postwick::gui::mailinglog {

namespace {

// Work shorter than this shows no progress; longer work updates it at the second interval.
constexpr int kProgressDelayMs = 500;
constexpr int kProgressIntervalMs = 100;

// What the status says while a reprint waits for the print service.
QString printingStatus()
{
    return QStringLiteral("Printing…");
}

// Converts with an explicit length, so a view that is not null-terminated still converts
// correctly.
QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Gives only the last path component, for status texts and error messages; for example
// "/tmp/log.csv" gives "log.csv".
std::string fileName(const QString& path)
{
    return std::filesystem::path(path.toStdString()).filename().string();
}

// Whether the carrier can have acted on a request that failed: not when there was no key to
// send it with, nor when it never left this computer.
bool mayHaveReachedCarrier(const std::exception& error)
{
    // Decided by dynamic type. A ShippoError of kind NoToken was never sent, and any other
    // ShippoError counts as reached. A TransportError knows whether its request left. Every other
    // exception is counted as possibly reached, so refund marks the row as a refund error rather
    // than restoring it.
    if (const auto* shippo = dynamic_cast<const shipping::ShippoError*>(&error)) {
        return shippo->kind() != shipping::ShippoError::Kind::NoToken;
    }
    if (const auto* transport = dynamic_cast<const platform::TransportError*>(&error)) {
        return transport->requestSent();
    }
    return true;
}

// A worker's progress, kept where the status line reads it.
stores::ShipmentLog::Progress keepIn(std::atomic<double>& done)
{
    // The lambda holds a reference to the atomic; the callers keep its shared_ptr in the worker's
    // capture, so it outlives the work. Relaxed order suffices because only this one value is
    // read, and only for display.
    return [&done](double share) { done.store(share, std::memory_order_relaxed); };
}

// Bytes QtPdf can open as a document with pages.
bool isReadablePdf(const std::string& bytes)
{
    QByteArray data(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    // A buffer that fails to load, or loads with zero pages, counts as unreadable.
    const bool readable = document.status() == QPdfDocument::Status::Ready && document.pageCount() > 0;
    document.close();
    return readable;
}

} // namespace

// The token is made once here, so every import and export from this screen shares it and sees the
// destructor's cancel.
MailingLogModel::MailingLogModel(state::AppState& state, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_cancel(std::make_shared<platform::CancellationToken>())
{
    // Repeating timer: the first timeout comes after kProgressDelayMs, and showProgress then
    // shortens the interval.
    m_progressTimer.setSingleShot(false);
    connect(&m_progressTimer, &QTimer::timeout, this, [this] { showProgress(); });
    // The observer id is kept for the destructor. Each change the log reports re-formats the dates
    // and tells the views.
    m_logObserver = m_state.log().addObserver([this] { refreshRecords(); });
    // Refund statuses are synced each time the tab switches to the mailing log, as onShown does;
    // the result is discarded.
    connect(&m_state, &state::AppState::tabChanged, this, [this] {
        if (m_state.tab() == state::MainTab::MailingLog) {
            (void)m_state.syncRefundStatuses();
        }
    });
    // Fills the dates for rows already in the log, since no notification comes for them.
    refreshRecords();
}

MailingLogModel::~MailingLogModel()
{
    // Cancelled first, so a running import or export stops; its coroutine then finds its QPointer
    // null and skips endWork.
    m_cancel->cancel();
    // Without this, the log would call refreshRecords on a destroyed object.
    m_state.log().removeObserver(m_logObserver);
}

QString MailingLogModel::formatDate(std::chrono::system_clock::time_point date)
{
    // Uses the record's listed pattern in the current locale; refreshRecords caches the result per
    // row.
    return qs(text::formatDate(date, stores::ShipmentRecord::listedDatePattern, text::DateLocale::Current));
}

void MailingLogModel::refreshRecords()
{
    QStringList dates;
    // Built in row order, so dates()[i] belongs to records()[i]; the table model relies on that.
    dates.reserve(static_cast<qsizetype>(records().size()));
    for (const auto& record : records()) {
        dates.append(formatDate(record.createdAt));
    }
    m_dates = std::move(dates);
    Q_EMIT recordsChanged();
}

void MailingLogModel::setSearch(const QString& text)
{
    // Equal text emits nothing, which keeps a two-way binding from looping.
    if (text == m_search) {
        return;
    }
    m_search = text;
    Q_EMIT searchChanged();
    // Only emptying reloads, with the empty query that lists every row; non-empty text waits for
    // submitSearch.
    if (m_search.isEmpty()) {
        m_state.log().reload("");
    }
}

QCoro::Task<> MailingLogModel::submitSearch()
{
    // Copied to locals now, because the model and its members may be destroyed while the search
    // runs on the worker.
    state::AppState& state = m_state;
    stores::ShipmentLog& log = state.log();
    QPointer<MailingLogModel> self(this);
    // The ticket is taken before the work starts, so any reload or search asked for afterwards
    // outdates this answer.
    const std::uint64_t ticket = log.requestSearch();
    // Copied into the lambda by value, so the worker never reads m_search from another thread.
    const std::string text = m_search.toStdString();
    // Results are capped at the log's screen limit.
    auto work = [&log, text] { return log.search(text, stores::ShipmentLog::screenLimit); };
    try {
        auto found = co_await inBackground(work);
        // The search belongs to its screen; once the screen is gone (the application may be
        // quitting, the log with it) its answer is not wanted.
        if (self) {
            log.publishSearch(ticket, std::move(found));
        }
    }
    catch (const DatabaseError& error) {
        // As a reload that cannot read: the list empties; the line and the error log say why.
        if (self) {
            (void)log.publishSearch(ticket, {});
            // Called through self, not this: only the pointer is known to be live after the await.
            self->setActionStatus(qs(error.what()));
            state.errorLog().record("Search", error, false);
        }
    }
}

// nullopt means no selection. An id no longer in records() stays selected, but selectedRow then
// reports -1.
void MailingLogModel::setSelection(const std::optional<qint64>& id)
{
    if (id == m_selection) {
        return;
    }
    m_selection = id;
    Q_EMIT selectionChanged();
}

void MailingLogModel::showIfAlive(const QPointer<MailingLogModel>& self, const QString& status)
{
    if (self) {
        self->setActionStatus(status);
    }
}

bool MailingLogModel::writeStatus(state::AppState& state, const QPointer<MailingLogModel>& self, std::int64_t id,
                                  std::string_view status, const char* context)
{
    // Returns false only after showing and logging the failure, so callers can stop, or skip their
    // own success line, without reporting again.
    try {
        state.log().updateStatus(id, status);
        return true;
    }
    catch (const DatabaseError& error) {
        showIfAlive(self, qs(logs::logWriteFailed(error.what())));
        state.errorLog().record(context, error, true);
        return false;
    }
}

void MailingLogModel::beginWork(const char* doing, std::shared_ptr<std::atomic<double>> done)
{
    m_doing = doing;
    // The worker holds its own reference to done, so resetting m_done in endWork never frees what
    // the worker still writes.
    m_done = std::move(done);
    m_busy = true;
    Q_EMIT busyChanged();
    // Starts the delay; work that ends within it calls endWork first, and no progress ever shows.
    m_progressTimer.start(kProgressDelayMs);
}

void MailingLogModel::endWork()
{
    // Stopped before m_done is reset, so no later tick reads it; showProgress also tolerates a
    // null value.
    m_progressTimer.stop();
    m_done.reset();
    m_busy = false;
    Q_EMIT busyChanged();
}

void MailingLogModel::showProgress()
{
    // Null before any work and after endWork.
    if (!m_done) {
        return;
    }
    // After the first tick at 500 ms, updates follow every 100 ms; for example, work lasting 1.2 s
    // is shown at about 500, 600, and so on up to 1100 ms.
    m_progressTimer.setInterval(kProgressIntervalMs);
    setActionStatus(qs(logs::workProgress(m_doing, m_done->load(std::memory_order_relaxed))));
}

void MailingLogModel::setActionStatus(const QString& status)
{
    // Only a change emits, so repeated progress texts do not redraw the line.
    if (status == m_actionStatus) {
        return;
    }
    m_actionStatus = status;
    Q_EMIT actionStatusChanged();
}

bool MailingLogModel::beginPrinting()
{
    // A second reprint while one is out is refused; the callers then return at once.
    if (m_printing) {
        return false;
    }
    m_printing = true;
    // Told even when the text stays: the print actions change with it.
    m_actionStatus = printingStatus();
    Q_EMIT actionStatusChanged();
    return true;
}

void MailingLogModel::endPrinting()
{
    m_printing = false;
    // A print that ended without a word (the model went on without it) leaves no "Printing…".
    if (m_actionStatus == printingStatus()) {
        m_actionStatus.clear();
    }
    // Always emitted, because actions() depends on m_printing even when the text stays the same.
    Q_EMIT actionStatusChanged();
}

const std::vector<stores::ShipmentRecord>& MailingLogModel::records() const
{
    return m_state.log().records();
}

// Linear search by id. Returns -1 when nothing is selected or the id is no longer listed, for
// example after a search filtered it out.
int MailingLogModel::selectedRow() const
{
    if (!m_selection) {
        return -1;
    }
    const auto& all = records();
    const auto found =
        std::find_if(all.begin(), all.end(), [&](const stores::ShipmentRecord& r) { return r.id == *m_selection; });
    return found == all.end() ? -1 : static_cast<int>(found - all.begin());
}

std::optional<stores::ShipmentRecord> MailingLogModel::selectedRecord() const
{
    const int row = selectedRow();
    if (row < 0) {
        return std::nullopt;
    }
    // Returns a copy, so callers keep the record even if the log replaces its rows afterwards.
    return records()[static_cast<std::size_t>(row)];
}

logs::RecordActions MailingLogModel::actions() const
{
    // Starts from what the record allows, then turns off both print actions while a print is out.
    logs::RecordActions actions = logs::RecordActions::of(selectedRecord());
    if (m_printing) {
        actions.reprint = false;
        actions.customsDocs = false;
    }
    return actions;
}

bool MailingLogModel::exportEnabled() const
{
    return !records().empty();
}

QString MailingLogModel::countText() const
{
    return qs(logs::countText(records().size()));
}

void MailingLogModel::onShown()
{
    (void)m_state.syncRefundStatuses();
}

void MailingLogModel::copyTracking()
{
    const auto record = selectedRecord();
    // Without a record or a tracking number, nothing is copied and no status is shown.
    if (!record || record->tracking.empty()) {
        return;
    }
    m_state.desktop().clipboard.setText(qs(record->tracking));
    setActionStatus(qs(logs::copiedTracking(record->tracking)));
}

void MailingLogModel::trackOnline()
{
    const auto record = selectedRecord();
    if (!record) {
        return;
    }
    // Only a web page: anything else is ignored, and nothing is shown.
    (void)m_state.desktop().urlOpener.open(qs(record->trackingURL));
}

QCoro::Task<std::optional<MailingLogModel::Printed>> MailingLogModel::printPdf(state::AppState& state,
                                                                               QPointer<MailingLogModel> self,
                                                                               std::string bytes,
                                                                               std::string_view printed)
{
    // A screen that is gone opens no dialog.
    if (!self) {
        co_return std::nullopt;
    }
    const QByteArray pdf(bytes.data(), static_cast<qsizetype>(bytes.size()));
    const QString title = QStringLiteral("Postwick");
    // The dialog parent may itself be gone, and data() is then null.
    QWidget* parent = self->m_dialogParent.data();
    // After this await, self may be gone, so only state and locals are used below.
    const PrintOutcome outcome = co_await state.desktop().pdfPrinter.print(pdf, title, parent);
    // A failed print is logged and returned with printed false, so no desk notice is cleared.
    if (outcome.kind() == PrintOutcome::Kind::Failed) {
        state.errorLog().record("Reprint", SystemError(outcome.failure()), false);
        co_return Printed{qs(outcome.failure()), false};
    }
    // Only Completed counts as printed; any other outcome that did not fail is reported as a
    // cancelled dialog.
    const bool completed = outcome == PrintOutcome::Completed;
    co_return Printed{qs(completed ? printed : logs::printDialogCancelled), completed};
}

QCoro::Task<std::optional<MailingLogModel::Printed>> MailingLogModel::printStored(state::AppState& state,
                                                                                  QPointer<MailingLogModel> self,
                                                                                  std::string bytes,
                                                                                  std::string jobName)
{
    // Routed by the data's leading signature: PDF bytes go through the print dialog, PNG goes to
    // the label printer on this thread, and anything else goes to the label printer on a worker.
    if (bytes.starts_with("%PDF")) {
        const auto status = co_await printPdf(state, self, std::move(bytes), logs::labelSentToPrinter);
        co_return status;
    }
    // The queue names are read at print time; an unset key becomes an empty string.
    const std::string zebra = state.settings().stringValue(zebraQueueKey).value_or("");
    const std::string document = state.settings().stringValue(documentQueueKey).value_or("");
    if (bytes.starts_with("\x89PNG")) {
        // Opened in the viewer: no spooler to wait for, and the desktop is the main thread's.
        co_return Printed{qs(state.labelPrinter().printLabel(bytes, zebra, document)), true};
    }
    // The spooler may be slow to answer: the window stays live meanwhile.
    const printing::LabelPrinter* printer = &state.labelPrinter();
    auto send = [printer, bytes = std::move(bytes), zebra, document, jobName = std::move(jobName)] {
        return printer->printLabel(bytes, zebra, document, jobName);
    };
    const std::string status = co_await inBackground(send);
    // Whatever text the printer returns becomes the status and counts as printed; failures arrive
    // as exceptions instead.
    co_return Printed{qs(status), true};
}

void MailingLogModel::documentPrinted(state::AppState& state, const stores::ShipmentRecord& record, const Printed& sent,
                                      Document document)
{
    // A cancelled or failed print leaves the desk notice standing.
    if (!sent.printed) {
        return;
    }
    if (document == Document::Label) {
        (void)state.deskNotices().rowPrinted(record.transactionID);
    }
    else {
        (void)state.deskNotices().rowCustomsPrinted(record.transactionID);
    }
}

QCoro::Task<> MailingLogModel::reprint()
{
    const auto selected = selectedRecord();
    // beginPrinting is tried only when there is a record, so a missing selection never leaves
    // m_printing set.
    if (!selected || !beginPrinting()) {
        co_return;
    }
    // Copied before any suspension, because the selection and the rows can change while the print
    // runs.
    const stores::ShipmentRecord record = *selected;
    state::AppState& state = m_state;
    QPointer<MailingLogModel> self(this);
    // The guard runs on every exit, including exceptions and early returns, and ends printing only
    // if the screen still exists.
    const auto printed = qScopeGuard([self] {
        if (self) {
            self->endPrinting();
        }
    });

    std::optional<std::string> stored;
    try {
        // The stored label bytes, if any; a read error is treated as no stored label, and the
        // download path follows.
        stored = state.log().zpl(record.id);
    }
    catch (const DatabaseError&) { // NOLINT(bugprone-empty-catch): read as no stored label; the download follows
    }
    if (stored) {
        // Printing stored bytes reports on the screen only.
        try {
            std::string bytes = std::move(*stored);
            const auto sent = co_await printStored(state, self, std::move(bytes), record.tracking);
            if (sent) {
                documentPrinted(state, record, *sent, Document::Label);
                showIfAlive(self, sent->status);
            }
        }
        catch (const std::exception& error) {
            if (self) {
                self->setActionStatus(qs(error.what()));
            }
        }
        co_return;
    }

    shipping::ShippoClient* client = &state.shippo();
    // The token comes from the application state, not m_cancel, so the screen's destructor does
    // not stop these carrier calls.
    const auto cancel = state.cancellation();
    try {
        std::string url = record.labelURL;
        if (url.empty() && !record.transactionID.empty()) {
            // A label bought but never stored: its address is with the transaction.
            const std::string transactionID = record.transactionID;
            auto read = [client, cancel, transactionID] { return client->transaction(transactionID, cancel.get()); };
            try {
                const auto transaction = co_await inBackground(read);
                // A transaction without a label URL leaves url empty.
                url = transaction.labelUrl.value_or("");
            }
            catch (const shipping::ShippoError& error) {
                // A 4xx: an id the carrier does not know (an imported row's piece number) has no label.
                if (error.kind() != shipping::ShippoError::Kind::Validation) {
                    // Other carrier errors rethrow to the outer handler, which shows and logs
                    // them.
                    throw;
                }
            }
        }
        auto download = [client, cancel, url] { return client->downloadLabel(url, cancel.get()); };
        std::string data = co_await inBackground(download);
        const auto sent = co_await printStored(state, self, std::move(data), record.tracking);
        if (sent) {
            documentPrinted(state, record, *sent, Document::Label);
            showIfAlive(self, sent->status);
        }
    }
    catch (const std::exception& error) {
        // Unlike the stored path, failures here also go to the error log.
        if (self) {
            self->setActionStatus(qs(error.what()));
        }
        state.errorLog().record("Reprint", error, true);
    }
}

QCoro::Task<> MailingLogModel::reprintCustoms()
{
    const auto selected = selectedRecord();
    // Only international rows with a stored customs PDF or a URL to fetch one qualify.
    // beginPrinting is tried last, so a refused row never leaves printing set.
    if (!selected || !selected->isIntl || (!selected->hasCustomsPDF && selected->customsDocURL.empty()) ||
        !beginPrinting()) {
        co_return;
    }
    const stores::ShipmentRecord record = *selected;
    state::AppState& state = m_state;
    QPointer<MailingLogModel> self(this);
    const auto printed = qScopeGuard([self] {
        if (self) {
            self->endPrinting();
        }
    });

    std::optional<std::string> stored;
    try {
        stored = state.log().customsPDF(record.id);
    }
    catch (const DatabaseError&) { // NOLINT(bugprone-empty-catch): read as none stored; the download follows
    }
    if (stored) {
        std::string bytes = std::move(*stored);
        const auto sent = co_await printPdf(state, self, std::move(bytes), logs::customsSentToPrinter);
        if (sent) {
            documentPrinted(state, record, *sent, Document::Customs);
            showIfAlive(self, sent->status);
        }
        co_return;
    }

    // Replaces "Printing…", so endPrinting keeps whatever status ends this work instead of
    // clearing it.
    setActionStatus(qs(logs::fetchingCustomsDocs));
    const char* context = "Customs Docs Reprint";
    shipping::ShippoClient* client = &state.shippo();
    const auto cancel = state.cancellation();
    const std::string url = record.customsDocURL;
    std::string data;
    try {
        auto download = [client, cancel, url] { return client->downloadLabel(url, cancel.get()); };
        data = co_await inBackground(download);
    }
    catch (const std::exception& error) {
        showIfAlive(self, qs(logs::customsDownloadFailed(error.what())));
        state.errorLog().record(context, error, true);
        co_return;
    }
    // An error page or anything else is neither kept nor printed.
    if (!logs::looksLikePdf(data) || !isReadablePdf(data)) {
        showIfAlive(self, qs(logs::customsNotPdf));
        state.errorLog().record(context, PostwickError(0, "The customs document downloaded is not a PDF document."),
                                true);
        co_return;
    }
    try {
        // Stored before printing, so a later reprint finds it.
        state.log().storeCustomsPDF(record.id, data);
    }
    catch (const DatabaseError& error) {
        // A PDF that cannot be stored is not printed either.
        showIfAlive(self, qs(logs::logWriteFailed(error.what())));
        state.errorLog().record(context, error, true);
        co_return;
    }
    const auto sent = co_await printPdf(state, self, std::move(data), logs::customsSentToPrinter);
    if (sent) {
        documentPrinted(state, record, *sent, Document::Customs);
        showIfAlive(self, sent->status);
    }
}

QCoro::Task<> MailingLogModel::checkStatus()
{
    const auto selected = selectedRecord();
    if (!selected) {
        co_return;
    }
    const stores::ShipmentRecord record = *selected;
    state::AppState& state = m_state;
    QPointer<MailingLogModel> self(this);
    setActionStatus(qs(logs::checkingStatus));

    shipping::ShippoClient* client = &state.shippo();
    const auto cancel = state.cancellation();
    // The record's carrier is converted by logs::trackingCarrier before it is passed to the
    // tracking call.
    const std::string carrier = logs::trackingCarrier(record.carrier);
    const std::string tracking = record.tracking;
    try {
        auto track = [client, cancel, carrier, tracking] { return client->track(carrier, tracking, cancel.get()); };
        const auto answer = co_await inBackground(track);
        // Only a delivered outcome writes the log; any other state changes just the status line.
        const auto outcome = logs::trackingOutcome(answer);
        showIfAlive(self, qs(outcome.statusLine));
        if (outcome.delivered) {
            (void)writeStatus(state, self, record.id, stores::ShipmentRecord::statusDelivered, "Check Status");
        }
    }
    catch (const std::exception& error) {
        // Nothing is written to the log on failure; the row keeps its status.
        showIfAlive(self, qs(error.what()));
        state.errorLog().record("Check Status", error, true);
    }
}

QCoro::Task<> MailingLogModel::refund()
{
    const auto selected = selectedRecord();
    // Without a transaction id the carrier cannot be asked; the button is disabled then.
    if (!selected || selected->transactionID.empty()) {
        co_return;
    }
    const stores::ShipmentRecord record = *selected;
    state::AppState& state = m_state;
    QPointer<MailingLogModel> self(this);
    const char* context = "Refund";
    // Written before the carrier is asked; when it cannot be written, nothing is asked.
    if (!writeStatus(state, self, record.id, stores::ShipmentRecord::statusRefundPending, context)) {
        co_return;
    }
    showIfAlive(self, qs(logs::requestingRefund));

    shipping::ShippoClient* client = &state.shippo();
    const auto cancel = state.cancellation();
    const std::string transactionID = record.transactionID;
    try {
        auto ask = [client, cancel, transactionID] { return client->refund(transactionID, cancel.get()); };
        const auto answer = co_await inBackground(ask);
        // The carrier's answer maps to a log status and a line. The line is shown only if the
        // status was written; otherwise writeStatus's failure message stays.
        const auto outcome = logs::refundOutcome(answer.status);
        if (writeStatus(state, self, record.id, outcome.status, context)) {
            showIfAlive(self, qs(outcome.statusLine));
        }
        // Refunded, or the refund is with the carrier: nothing of this label is left to print
        // or to refund.
        if (stores::ShipmentRecord::refundAsked(outcome.status)) {
            (void)state.deskNotices().rowRefunded(record.transactionID);
        }
    }
    catch (const std::exception& error) {
        // A request that never reached the carrier changed nothing there: the row goes back.
        const std::string status =
            mayHaveReachedCarrier(error) ? std::string(stores::ShipmentRecord::statusRefundError) : record.status;
        // For example, a missing token writes the row's earlier status back, while a request that
        // was sent and then failed writes the refund-error status. The error text replaces the
        // line only when that write succeeds.
        if (writeStatus(state, self, record.id, status, context)) {
            showIfAlive(self, qs(error.what()));
        }
        state.errorLog().record(context, error, true);
    }
}

QCoro::Task<> MailingLogModel::importCSV()
{
    // Refused while an import or export runs; checked again after the dialog, which can stay open
    // for any length of time.
    if (m_busy) {
        co_return;
    }
    state::AppState& state = m_state;
    QPointer<MailingLogModel> self(this);
    const QString title = QStringLiteral("Import Endicia Mail Log");
    const QStringList filters{QStringLiteral("Mail log (*.csv *.tsv *.tab *.txt)"), QStringLiteral("All files (*)")};
    const QString startFolder;
    QWidget* parent = m_dialogParent.data();
    const auto path = co_await state.desktop().fileDialogs.openFile(parent, title, filters, startFolder);
    // Rechecked after the await, because the screen may be gone or another job may have begun
    // while the dialog was open.
    if (!self || self->m_busy || !path || path->isEmpty()) {
        co_return;
    }
    const char* context = "Import CSV";
    const std::string name = fileName(*path);
    // Shared by the worker, which writes it, and by the model's timer, which reads it.
    auto done = std::make_shared<std::atomic<double>>(0.0);
    self->beginWork("Importing", done);
    stores::ShipmentLog* log = &state.log();
    // The screen's own token, so destroying the model cancels the import.
    const auto cancel = m_cancel;
    const std::filesystem::path file = path->toStdString();
    auto work = [log, cancel, done, file] { return log->storeEndiciaCSV(file, keepIn(*done), cancel.get()); };
    QString status;
    try {
        const auto result = co_await inBackground(work);
        // Reloaded with the empty query, so all rows are listed even if a search was showing.
        log->reload("");
        // The count of failed lines goes into the status line; the lines themselves go to the
        // error log.
        status = qs(logs::importedText(result.added, name, result.failures.size()));
        if (!result.failures.empty()) {
            std::string lines;
            for (const auto& failure : result.failures) {
                lines += (lines.empty() ? "line " : ", line ") + std::to_string(failure.position) + " (" +
                         failure.message + ")";
            }
            state.errorLog().record(context, DatabaseError("Lines of " + name + " that could not be stored: " + lines),
                                    false);
        }
    }
    catch (const CancelledError&) { // NOLINT(bugprone-empty-catch): the screen is gone and nothing was stored
    }
    catch (const DatabaseError& error) {
        status = qs(logs::logWriteFailed(error.what()));
        state.errorLog().record(context, error, false);
    }
    catch (const std::exception& error) {
        status = qs(logs::importFailed(error.what()));
        state.errorLog().record(context, error, false);
    }
    // endWork and the status are skipped when the screen is gone. A cancelled import leaves the
    // status empty.
    if (self) {
        self->endWork();
        self->setActionStatus(status);
    }
}

QCoro::Task<> MailingLogModel::exportCSV()
{
    if (m_busy) {
        co_return;
    }
    state::AppState& state = m_state;
    QPointer<MailingLogModel> self(this);
    const QString title = QStringLiteral("Export Mail Log");
    const QString proposed = QStringLiteral("Mail Log Export.csv");
    // An empty filter list and an empty suffix are passed for the save dialog.
    const QStringList noFilter;
    const QString noSuffix;
    QWidget* parent = m_dialogParent.data();
    const auto path = co_await state.desktop().fileDialogs.saveFile(parent, title, proposed, noFilter, noSuffix);
    if (!self || self->m_busy || !path || path->isEmpty()) {
        co_return;
    }
    auto done = std::make_shared<std::atomic<double>>(0.0);
    self->beginWork("Exporting", done);
    const stores::ShipmentLog* log = &state.log();
    // The screen's token again, so closing the screen stops the export before the file is written.
    const auto cancel = m_cancel;
    const std::string target = path->toStdString();
    auto work = [log, cancel, done, target] {
        // Written atomically: a cancelled or failed export leaves the file as it was.
        platform::AppPaths::writeSharedAtomically(target, log->exportEndiciaCSV(keepIn(*done), cancel.get()));
    };
    QString status;
    try {
        co_await inBackground(work);
        // Only the file name is shown, not the full chosen path.
        status = qs(logs::exportedText(fileName(*path)));
    }
    catch (const CancelledError&) { // NOLINT(bugprone-empty-catch): the screen is gone and no file was written
    }
    catch (const std::exception& error) {
        status = qs(logs::exportFailed(error.what()));
        state.errorLog().record("Export CSV", error, false);
    }
    // As with import, a cancelled export reaches this point with an empty status.
    if (self) {
        self->endWork();
        self->setActionStatus(status);
    }
}

} // namespace postwick::gui::mailinglog
