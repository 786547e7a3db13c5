/*
 * Implements AppState's construction and teardown, its published-field setters, the background
 * read of the active carrier key, and the hand-offs that fill or clear the New Label draft. Almost
 * every setter goes through publish, which checks the thread, drops an unchanged value, then emits
 * the field's own signal followed by changed(). The constructor hooks observers on the mailing log
 * and settings and starts the scan listener, whose callbacks queue work back onto the event loop.
 * The destructor drops the listener, cancels tokens, and removes the observers.
 */
#include "gui/state/AppState.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <exception>
#include <filesystem>
#include <mutex>
#include <utility>
#include <vector>

#include <QPointer>
#include <QThread>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/Clock.h"
#include "core/portal/InvoiceAttention.h"
#include "core/portal/PortalScripts.h"
#include "core/portal/QuillonInvoiceError.h"
#include "core/portal/ScanBurstMachine.h"
#include "core/shipping/CompanySanitizer.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoError.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/PostalContact.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Case.h"
#include "core/text/Dates.h"
#include "gui/common/AsyncPrompter.h"
#include "gui/common/Background.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/portal/QuillonInvoiceFetcher.h"
#include "gui/portal/ScanWedgeListener.h"
#include "gui/state/AppStateDetail.h"
#include "gui/state/LabelRecovery.h"

namespace postwick::gui::state {

using namespace detail;

namespace {

// dataFile signals a missing folder by throwing Error, so the fallback path is assembled by hand
// under dataRoot with the same file name.
std::filesystem::path deskNoticesFile(const platform::AppPaths& paths)
{
    try {
        return paths.dataFile("desk_notices.json");
    }
    catch (const Error&) {
        // No folder: the words live in memory for this run, and each save tries again.
        return paths.dataRoot() / "Postwick" / "desk_notices.json";
    }
}

} // namespace

// m_labelPurchases is given the journal of pendingLabels, so that service has to outlive the
// state.
AppState::AppState(const AppServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_cancel(std::make_shared<platform::CancellationToken>())
    , m_labelPurchases(services.pendingLabels.journal())
    , m_credentialWrites(std::make_shared<CredentialWrites>())
{
    // A log change has no field of its own; changed() alone tells observers to read the log again.
    m_logObserver = m_services.log.addObserver([this] { Q_EMIT changed(); });
    // Only the two key settings start a new key read; every other key is ignored.
    m_settingsObserver = m_services.settings.addObserver([this](const std::string& key) {
        if (key == shipping::ShippoKeys::activeKeyNameKey || key == shipping::ShippoKeys::keyNamesKey) {
            (void)refreshKeyState();
        }
    });
    (void)refreshKeyState();

    m_scanListener =
        std::make_unique<portal::ScanWedgeListener>(m_services.config.invoiceShortLinkHost, m_services.clock,
                                                    m_services.desktop.scheduler, m_services.desktop.mainQueue);
    // Both hop to a later turn of the event loop: a scan is processed after its key.
    QPointer<AppState> self(this);
    // The text is copied into a QString before the hop. The QPointer turns the queued call into a
    // no-op if AppState is gone by the time it runs.
    m_scanListener->onScan = [self](const std::string& text) {
        const QString code = qs(text);
        QMetaObject::invokeMethod(
            self,
            [self, code] {
                if (self) {
                    self->handleInvoiceScan(code);
                }
            },
            Qt::QueuedConnection);
    };
    // The status is computed at once but shown only if the flow is Main when the queued call runs.
    // A burst typed on the sign-in screen therefore sets no status.
    m_scanListener->onNoise = [self](const std::string& text) {
        const QString status = qs(postwick::portal::ScanBurstMachine::noiseStatus(text));
        QMetaObject::invokeMethod(
            self,
            [self, status] {
                if (self && self->m_flow == AppFlow::Main) {
                    self->setScanStatus(status);
                }
            },
            Qt::QueuedConnection);
    };
    // Started only once both callbacks are assigned.
    m_scanListener->start();
    m_deskNotices = std::make_unique<stores::DeskNotices>(deskNoticesFile(m_services.paths));
    // Words the desk was never shown are lost with a file that cannot be read: that is said.
    if (const auto& unread = m_deskNotices->unread()) {
        m_services.errorLog.record("Buy & Print", SystemError(stores::DeskNotices::unreadText(*unread)), true);
    }
    // Words an older version kept for the next sign-in join the notices, each on its own line.
    const std::vector<std::string> kept =
        m_services.settings.stringListValue(nextSignInNoticesKey).value_or(std::vector<std::string>{});
    // Each kept line gets the key "kept-" plus its index, so two old lines become notices kept-0
    // and kept-1.
    for (std::size_t i = 0; i < kept.size(); ++i) {
        m_deskNotices->say({"kept-" + std::to_string(i), kept[i], false});
    }
    if (!kept.empty()) {
        // The setting is removed only after its lines were taken. An absent or empty list leaves
        // settings untouched.
        m_services.settings.remove(nextSignInNoticesKey);
    }
    // Built last, once every field LabelRecovery may reach through *this is set up.
    m_labelRecovery = std::make_unique<LabelRecovery>(*this);
}

AppState::~AppState()
{
    // Recovery and the listener go first, so no new scan is queued during teardown.
    m_labelRecovery.reset();
    m_scanListener.reset();
    // m_scanCancel stays null until some look-up has made one.
    if (m_scanCancel) {
        m_scanCancel->cancel();
    }
    m_cancel->cancel();
    // The purchases' check token is separate from m_cancel, so both are cancelled here and in
    // cancelClientCalls.
    m_labelPurchases.checkCancellation()->cancel();
    m_services.settings.removeObserver(m_settingsObserver);
    m_services.log.removeObserver(m_logObserver);
}

void AppState::assertMainThread() const
{
    // Q_ASSERT is compiled out with QT_NO_DEBUG; the checked builds keep this one.
    assert(QThread::currentThread() == thread() && "AppState's fields belong to the main thread");
}

template <typename T, typename Signal>
void AppState::publish(T& field, const T& value, Signal signal)
{
    assertMainThread();
    // Setting the value already held emits nothing. For example, setTab(NewLabel) while on
    // NewLabel is silent.
    if (field == value) {
        return;
    }
    field = value;
    // The field's own signal comes before changed(), so a changed() listener sees every field
    // already updated.
    Q_EMIT(this->*signal)();
    Q_EMIT changed();
}

void AppState::setFlow(AppFlow flow)
{
    publish(m_flow, flow, &AppState::flowChanged);
}

void AppState::setTab(MainTab tab)
{
    publish(m_tab, tab, &AppState::tabChanged);
}

void AppState::setLoginBusy(bool busy)
{
    publish(m_loginBusy, busy, &AppState::loginBusyChanged);
}

void AppState::setLoginError(const std::optional<QString>& error)
{
    publish(m_loginError, error, &AppState::loginErrorChanged);
}

void AppState::setSignedInUser(const QString& user)
{
    publish(m_signedInUser, user, &AppState::signedInUserChanged);
}

void AppState::setLastShipmentSummary(const QString& summary)
{
    publish(m_lastShipmentSummary, summary, &AppState::lastShipmentSummaryChanged);
}

void AppState::setScanFormBusy(bool busy)
{
    publish(m_scanFormBusy, busy, &AppState::scanFormBusyChanged);
}

void AppState::setScanFormStatus(const QString& status)
{
    publish(m_scanFormStatus, status, &AppState::scanFormStatusChanged);
}

void AppState::setScanFormPDF(const std::optional<QByteArray>& pdf)
{
    publish(m_scanFormPDF, pdf, &AppState::scanFormPDFChanged);
}

void AppState::setScanFormOpenTick(qint64 tick)
{
    publish(m_scanFormOpenTick, tick, &AppState::scanFormOpenTickChanged);
}

void AppState::setDraftTo(const shipping::ShippoAddress& address)
{
    publish(m_draftTo, address, &AppState::draftToChanged);
}

void AppState::setDraftFillCount(qint64 count)
{
    publish(m_draftFillCount, count, &AppState::draftFillCountChanged);
}

void AppState::setDraftReference(const QString& reference)
{
    publish(m_draftReference, reference, &AppState::draftReferenceChanged);
}

void AppState::forgetHandedOverLabel()
{
    // Going through publish means clearing an already empty label emits nothing.
    publish(m_handedOverLabel, std::optional<HandedOverLabel>(), &AppState::handedOverLabelChanged);
}

void AppState::setScanBusy(bool busy)
{
    publish(m_scanBusy, busy, &AppState::scanBusyChanged);
}

void AppState::setScanStatus(const QString& status)
{
    publish(m_scanStatus, status, &AppState::scanStatusChanged);
}

void AppState::setScannedInvoice(const std::optional<postwick::portal::QuillonInvoice>& invoice)
{
    assertMainThread();
    // Invoices have no equality: each one stored is news, none replacing none is not.
    if (!invoice && !m_scannedInvoice) {
        return;
    }
    m_scannedInvoice = invoice;
    Q_EMIT scannedInvoiceChanged();
    Q_EMIT changed();
}

void AppState::announceChange()
{
    (void)refreshKeyState();
    Q_EMIT changed();
}

void AppState::cancelClientCalls()
{
    m_cancel->cancel();
    m_labelPurchases.checkCancellation()->cancel();
}

QCoro::Task<> AppState::refreshKeyState()
{
    // The number is taken on the main thread before the hop. Only the read still holding the
    // current number applies its answer. For example, if read 1 ends after read 2 has started,
    // read 1 is discarded.
    const std::uint64_t generation = ++m_keyReadGeneration;
    QPointer<AppState> self(this);
    // Raw service pointers are captured instead of this, so the background read never touches
    // AppState's own fields.
    shipping::ShippoKeys* keys = &m_services.keys;
    platform::Settings* settings = &m_services.settings;
    auto read = [keys, settings] {
        const auto token = keys->activeToken();
        const std::string name =
            settings->stringValue(std::string(shipping::ShippoKeys::activeKeyNameKey)).value_or(std::string());
        KeyMode mode = KeyMode::None;
        // A missing token and an empty one both count as None. The name is blanked for None, so
        // activeKeyName reads "".
        if (token && !token->empty()) {
            mode = shipping::ShippoKeys::isTestToken(*token) ? KeyMode::Test : KeyMode::Live;
        }
        return std::pair{mode, mode == KeyMode::None ? std::string() : name};
    };
    const auto [mode, name] = co_await inBackground(read);
    // A later read answers for a later change.
    if (!self || generation != m_keyReadGeneration) {
        co_return;
    }
    const QString activeName = qs(name);
    // An answer matching the current mode and name emits nothing.
    if (mode == m_keyMode && activeName == m_activeKeyName) {
        co_return;
    }
    m_keyMode = mode;
    m_activeKeyName = activeName;
    Q_EMIT keyStateChanged();
    Q_EMIT changed();
}

// ---- Hand-offs to the New Label screen ----

void AppState::fillFromInvoice(const postwick::portal::QuillonInvoice& invoice)
{
    setDraftTo(invoice.address);
    setDraftReference(qs(invoice.invoiceID));
    // The count rises on every fill. setDraftTo stays silent for an equal address, so refilling
    // the same invoice still shows up as a change.
    setDraftFillCount(m_draftFillCount + 1);
    setTab(MainTab::NewLabel);
}

void AppState::fillRecipient(const stores::PostalContact& contact)
{
    shipping::ShippoAddress address = contact.asShippoAddress();
    // The company is passed through the configured store-name conversions before it reaches the
    // draft.
    address.company = shipping::CompanySanitizer::sanitize(address.company, m_services.config.storeNameConversions);
    setDraftTo(address);
    // A contact has no reference, so an earlier invoice's number is cleared rather than left on
    // the new recipient.
    setDraftReference(QString());
    setDraftFillCount(m_draftFillCount + 1);
    setTab(MainTab::NewLabel);
}

void AppState::clearBoughtDraft(const shipping::ShippoAddress& recipient, const std::string& reference)
{
    // Only fields still holding the bought values are emptied; edits made since stay. An empty
    // reference never clears draftReference.
    if (m_draftTo == recipient) {
        setDraftTo(shipping::ShippoAddress{});
    }
    if (!reference.empty() && m_draftReference == qs(reference)) {
        setDraftReference(QString());
    }
}

void AppState::clearHandedOverDraft(const shipping::ShippoAddress& recipient, const std::string& reference)
{
    clearBoughtDraft(recipient, reference);
    // The scanned invoice goes only when its ID equals the non-empty reference.
    if (!reference.empty() && m_scannedInvoice && m_scannedInvoice->invoiceID == reference) {
        setScannedInvoice(std::nullopt);
        // Its line "Invoice N: … — label filled." went with it.
        setScanStatus(QString());
    }
}

std::optional<stores::ShipmentRecord> AppState::loggedRow(const std::string& transaction) const
{
    try {
        // Only DatabaseError becomes nullopt; any other exception reaches the caller.
        return m_services.log.rowOf(transaction);
    }
    catch (const DatabaseError&) {
        return std::nullopt;
    }
}

void AppState::reportHandedOverLabel(const HandedOverLabel& label)
{
    assertMainThread();
    const std::optional<stores::ShipmentRecord> row = loggedRow(label.row);
    // Both branches use label.purchase as the notice key. A refunded row closes that notice;
    // otherwise say() sets it, with the row and subjects attached.
    if (row && stores::ShipmentRecord::refundAsked(row->status)) {
        // Its row was refunded while it printed (from the next clerk's My Mailing Log): nothing of
        // it is left to print, and what was said of it before is done with.
        (void)m_deskNotices->close(label.purchase);
    }
    else {
        stores::DeskNotice word{.key = label.purchase, .text = label.notice, .ok = label.ok};
        word.subject = label.subject;
        word.timedSubject = label.timedSubject;
        word.row = label.row;
        m_deskNotices->say(std::move(word));
    }
    // Assigned without publish, so handedOverLabelChanged and changed() fire for every report,
    // even one equal to the last.
    m_handedOverLabel = label;
    Q_EMIT handedOverLabelChanged();
    Q_EMIT changed();
}

} // namespace postwick::gui::state
