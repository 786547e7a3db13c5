#include "gui/state/AppState.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

#include <QPointer>
#include <QThread>

#include "core/Error.h"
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
#include "core/stores/PostalContact.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Case.h"
#include "core/text/Dates.h"
#include "gui/common/AsyncPrompter.h"
#include "gui/common/Background.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/portal/QuillonInvoiceFetcher.h"
#include "gui/portal/ScanWedgeListener.h"

namespace postwick::gui::state {

// A SCAN form the API had not finished when the client stopped asking: the next press reads
// it instead of requesting a second one for the same labels.
struct AppState::PendingManifest {
    std::string id;
    platform::TimePoint day; // start of the local day it was asked for
    bool testMode = false;
};

namespace {

using namespace std::string_literals;

const std::string UserAccount = "quillon.username";
const std::string PasswordAccount = "quillon.password";
const std::string RememberKey = "quillon.remember";

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The description of a caught failure.
std::string describe(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    }
    catch (const std::exception& error) {
        return error.what();
    }
    catch (...) {
        return "Unknown error.";
    }
}

bool isCancellation(const std::exception_ptr& failure)
{
    try {
        std::rethrow_exception(failure);
    }
    catch (const CancelledError&) {
        return true;
    }
    catch (...) {
        return false;
    }
}

// Reports a caught failure to the error log under the context.
void record(stores::ErrorLog& log, const std::string& context, const std::exception_ptr& failure, bool popup)
{
    try {
        std::rethrow_exception(failure);
    }
    catch (const std::exception& error) {
        log.record(context, error, popup);
    }
    catch (...) {
        log.record(context, Error("Unknown error."), popup);
    }
}

} // namespace

// Keychain writes of the saved sign-in run one at a time, in the order they were asked for,
// so that a Sign Out's deletion is never overtaken by the saving of the sign-in before it.
struct AppState::CredentialWrites {
    std::mutex mutex;
    std::atomic<std::uint64_t> requested{0};
};

AppState::AppState(const AppServices& services, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_cancel(std::make_shared<platform::CancellationToken>())
    , m_credentialWrites(std::make_shared<CredentialWrites>())
{
    m_logObserver = m_services.log.addObserver([this] { Q_EMIT changed(); });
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
    m_scanListener->start();
}

AppState::~AppState()
{
    m_scanListener.reset();
    if (m_scanCancel) {
        m_scanCancel->cancel();
    }
    m_cancel->cancel();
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
    if (field == value) {
        return;
    }
    field = value;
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
}

QCoro::Task<> AppState::refreshKeyState()
{
    const std::uint64_t generation = ++m_keyReadGeneration;
    QPointer<AppState> self(this);
    shipping::ShippoKeys* keys = &m_services.keys;
    platform::Settings* settings = &m_services.settings;
    auto read = [keys, settings] {
        const auto token = keys->activeToken();
        const std::string name =
            settings->stringValue(std::string(shipping::ShippoKeys::activeKeyNameKey)).value_or(std::string());
        KeyMode mode = KeyMode::None;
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
    if (mode == m_keyMode && activeName == m_activeKeyName) {
        co_return;
    }
    m_keyMode = mode;
    m_activeKeyName = activeName;
    Q_EMIT keyStateChanged();
    Q_EMIT changed();
}

// ---- Sign-in ----

QCoro::Task<bool> AppState::hasSavedCredentials()
{
    if (!m_services.settings.boolValue(RememberKey).value_or(false)) {
        co_return false;
    }
    shipping::Keychain* keychain = &m_services.keychain;
    auto read = [keychain] { return keychain->get(PasswordAccount); };
    const std::optional<std::string> password = co_await inBackground(read);
    co_return password && !password->empty();
}

QCoro::Task<> AppState::signIn(QString user, QString pass, bool remember)
{
    setLoginBusy(true);
    setLoginError(std::nullopt);
    QPointer<AppState> self(this);
    portal::QuillonAuth& auth = m_services.auth;
    const Timings timings = m_timings;

    const bool reachable = co_await auth.isReachable(timings.reachTimeout);
    if (!self) {
        co_return;
    }
    if (!reachable) {
        setLoginBusy(false);
        setLoginError(QStringLiteral("Can't reach quillon — connect to the VPN and try again."));
        co_return;
    }

    auth.loadLoginPage();
    const bool formShown = co_await auth.waitFor(qs(postwick::portal::PortalScripts::LoginFormProbe),
                                                 timings.loginPageTimeout, timings.pollInterval);
    if (!self) {
        co_return;
    }
    if (!formShown) {
        setLoginBusy(false);
        setLoginError(QStringLiteral("Quillon is responding slowly — the login page didn't load after 40 seconds. "
                                     "Try again in a moment."));
        co_return;
    }

    const QString fill = co_await auth.fillLogin(user, pass);
    if (!self) {
        co_return;
    }
    const bool signedIn = co_await auth.waitForSignedIn(timings.signedInTimeout, timings.pollInterval);
    if (!self) {
        co_return;
    }
    setLoginBusy(false);

    if (signedIn) {
        setSignedInUser(user);
        setFlow(AppFlow::Main);
        if (remember) {
            co_await saveCredentials(user.toStdString(), pass.toStdString());
        }
        co_return;
    }
    if (fill != qs(postwick::portal::PortalScripts::Submitted)) {
        setLoginError(QStringLiteral("Could not find the login form (") + fill + QStringLiteral(")."));
        co_return;
    }
    setLoginError(QStringLiteral("Login failed — check the email and password."));
    const bool saved = co_await hasSavedCredentials();
    if (self && saved) {
        co_await forgetSavedCredentials();
    }
}

QCoro::Task<> AppState::attemptAutoLogin()
{
    if (m_autoLoginTried || m_autoLoginChecking) {
        co_return;
    }
    m_autoLoginChecking = true;
    QPointer<AppState> self(this);
    const bool saved = co_await hasSavedCredentials();
    if (!self) {
        co_return;
    }
    m_autoLoginChecking = false;
    // A Sign Out or another attempt may have come while the Keychain was read.
    if (m_autoLoginTried || !saved || m_flow == AppFlow::Main || m_loginBusy) {
        co_return;
    }
    m_autoLoginTried = true;

    shipping::Keychain* keychain = &m_services.keychain;
    auto read = [keychain] {
        return std::pair{keychain->get(UserAccount).value_or(std::string()),
                         keychain->get(PasswordAccount).value_or(std::string())};
    };
    const auto [user, pass] = co_await inBackground(read);
    if (!self || user.empty() || pass.empty()) {
        co_return;
    }
    // Named: g++ 12 destroys a temporary in a co_await expression twice.
    const QString userText = qs(user);
    const QString passText = qs(pass);
    co_await signIn(userText, passText, true);
}

void AppState::signOut()
{
    // A running look-up stops without a word: its invoice belongs to the session now ending.
    // It touches nothing after its next step, so the next sign-in may use the web view at once.
    if (m_scanRunning) {
        m_scanCancel->cancel();
        m_scanRunning = false;
        setScanBusy(false);
        setScanStatus(QString());
        Q_EMIT scanTaskEnded();
    }
    setSignedInUser(QString());
    setFlow(AppFlow::Login);
    (void)forgetSavedCredentials();
    m_autoLoginTried = true;
    (void)endPortalSession();
}

QCoro::Task<> AppState::endPortalSession()
{
    QPointer<AppState> self(this);
    // The next person at the desk must not work under this one's portal session.
    const bool ended = co_await m_services.auth.signOut();
    if (self && !ended) {
        const auto failure = std::make_exception_ptr(Error(
            "The portal's data in this browser could not be removed; quit Postwick before the next person signs in."));
        record(m_services.errorLog, "Sign Out", failure, true);
    }
}

QCoro::Task<> AppState::saveCredentials(std::string user, std::string pass)
{
    QPointer<AppState> self(this);
    shipping::Keychain* keychain = &m_services.keychain;
    const auto writes = m_credentialWrites;
    const std::uint64_t ticket = ++writes->requested;
    auto save = [keychain, writes, ticket, user, pass] {
        const std::lock_guard lock(writes->mutex);
        // A later request (a Sign Out) decides what the Keychain holds.
        if (writes->requested != ticket) {
            return false;
        }
        keychain->set(user, UserAccount);
        keychain->set(pass, PasswordAccount);
        return true;
    };
    std::exception_ptr failure;
    bool saved = false;
    try {
        saved = co_await inBackground(save);
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        // The sign-in stands; only remembering it failed, and the user should know.
        record(m_services.errorLog, "Remember Me", failure, true);
        co_return;
    }
    if (saved) {
        m_services.settings.setValue(RememberKey, true);
    }
}

QCoro::Task<> AppState::forgetSavedCredentials()
{
    m_services.settings.setValue(RememberKey, false);
    QPointer<AppState> self(this);
    shipping::Keychain* keychain = &m_services.keychain;
    const auto writes = m_credentialWrites;
    ++writes->requested;
    auto forget = [keychain, writes] {
        const std::lock_guard lock(writes->mutex);
        keychain->set({}, UserAccount);
        keychain->set({}, PasswordAccount);
    };
    std::exception_ptr failure;
    try {
        co_await inBackground(forget);
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        // A password left behind must not go unnoticed.
        record(m_services.errorLog, "Sign Out", failure, true);
    }
}

// ---- SCAN form ----

QCoro::Task<> AppState::createScanForm(shipping::ShippoAddress from)
{
    if (m_scanFormBusy || m_scanFormStarting) {
        co_return;
    }
    m_scanFormStarting = true;
    QPointer<AppState> self(this);
    AsyncPrompter prompter(m_services.prompter);

    shipping::ShippoKeys* keys = &m_services.keys;
    auto readMode = [keys] { return keys->isTestMode(); };
    const bool testMode = co_await inBackground(readMode);
    if (!self) {
        co_return;
    }

    const platform::TimePoint now = m_services.clock.now();
    const platform::TimePoint today = text::startOfLocalDay(now);
    const platform::TimePoint tomorrow = text::addLocalDays(today, 1);
    const auto& records = m_services.log.records();
    const bool anyToday = std::any_of(records.begin(), records.end(), [&](const stores::ShipmentRecord& record) {
        return record.createdAt >= today && record.createdAt < tomorrow && record.testMode == testMode &&
               !record.transactionID.empty();
    });
    if (!anyToday) {
        setScanFormStatus(QStringLiteral("No labels printed today — nothing to manifest."));
        platform::Alert alert{platform::AlertStyle::Warning,
                              "SCAN Form",
                              testMode ? "No TEST labels have been printed today, so there's nothing to put on a "
                                         "SCAN form. (You're on the test key — labels bought under a different "
                                         "key don't count.)"
                                       : "No labels have been printed today, so there's nothing to put on a SCAN "
                                         "form.",
                              {"OK"}};
        // Further presses wait until this alert is closed.
        (void)co_await prompter.ask(std::move(alert));
        if (self) {
            m_scanFormStarting = false;
        }
        co_return;
    }
    m_scanFormStarting = false;

    setScanFormBusy(true);
    setScanFormStatus(QStringLiteral("Creating SCAN form for today's labels…"));

    std::exception_ptr failure;
    try {
        const shipping::ShippoManifest manifest = co_await obtainManifest(from, now, today, testMode);
        if (!self) {
            co_return;
        }
        if (!manifest.documents || manifest.documents->empty()) {
            throw shipping::ShippoError::api("SCAN form created but no document came back.");
        }
        shipping::ShippoClient* client = &m_services.shippo;
        const auto cancel = m_cancel;
        const std::string url = manifest.documents->front();
        auto download = [client, cancel, url] { return client->downloadLabel(url, cancel.get()); };
        const std::string pdf = co_await inBackground(download);
        if (!self) {
            co_return;
        }
        setScanFormPDF(QByteArray(pdf.data(), static_cast<qsizetype>(pdf.size())));
        std::string count;
        if (manifest.transactions) {
            const std::size_t n = manifest.transactions->size();
            count = std::to_string(n) + " label" + (n == 1 ? "" : "s") + " — ";
        }
        setScanFormStatus(qs("SCAN form ready: " + count + "hand one printed copy to the carrier."));
        setScanFormOpenTick(m_scanFormOpenTick + 1);
        setScanFormBusy(false);
        co_return;
    }
    catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (isCancellation(failure)) {
        setScanFormBusy(false);
        co_return;
    }
    const std::string description = describe(failure);
    setScanFormStatus(qs(description));
    record(m_services.errorLog, "SCAN Form", failure, false);
    platform::Alert alert{platform::AlertStyle::Warning, "SCAN Form", description, {"OK"}};
    (void)co_await prompter.ask(std::move(alert));
    if (self) {
        setScanFormBusy(false);
    }
}

QCoro::Task<shipping::ShippoManifest> AppState::obtainManifest(const shipping::ShippoAddress& from,
                                                               platform::TimePoint now, platform::TimePoint today,
                                                               bool testMode)
{
    QPointer<AppState> self(this);
    shipping::ShippoClient* client = &m_services.shippo;
    const auto cancel = m_cancel;

    if (m_pendingManifest && (m_pendingManifest->day != today || m_pendingManifest->testMode != testMode)) {
        m_pendingManifest.reset();
    }
    if (m_pendingManifest) {
        const std::string id = m_pendingManifest->id;
        auto read = [client, cancel, id] { return client->manifest(id, cancel.get()); };
        std::optional<shipping::ShippoManifest> earlier;
        try {
            earlier = co_await inBackground(read);
        }
        catch (const CancelledError&) {
            throw;
        }
        catch (const std::exception&) {
            // Unreadable: forget it and ask anew.
        }
        if (!self) {
            throw CancelledError();
        }
        const std::string status = earlier && earlier->status ? *earlier->status : std::string();
        if (status == "SUCCESS") {
            m_pendingManifest.reset();
            co_return *earlier;
        }
        if (status == "QUEUED" || status == "WAITING") {
            throw shipping::ShippoError::api(
                "Shippo is still generating the SCAN form (status: " + status + "). Try again in a minute.", id);
        }
        m_pendingManifest.reset();
    }

    auto accounts = [client, cancel] { return client->carrierAccounts(cancel.get()); };
    const std::vector<shipping::ShippoCarrierAccount> list = co_await inBackground(accounts);
    if (!self) {
        throw CancelledError();
    }
    const auto usps = std::find_if(list.begin(), list.end(), [](const shipping::ShippoCarrierAccount& account) {
        return text::asciiLower(account.carrier) == "usps" && account.active.value_or(true);
    });
    if (usps == list.end()) {
        throw shipping::ShippoError::api("No USPS carrier account found on this Shippo account.");
    }
    const std::string accountId = usps->objectId;
    auto create = [client, cancel, accountId, from, now] {
        return client->createManifest(accountId, from, now, cancel.get());
    };
    try {
        co_return co_await inBackground(create);
    }
    catch (const shipping::ShippoError& error) {
        if (self && !error.objectId().empty()) {
            m_pendingManifest = std::make_unique<PendingManifest>(PendingManifest{error.objectId(), today, testMode});
        }
        throw;
    }
}

// ---- Refund-status synchronisation ----

QCoro::Task<> AppState::syncRefundStatuses()
{
    const platform::TimePoint now = m_services.clock.now();
    // A clock set back does not hold the synchronisation off.
    if (m_lastRefundSync && now >= *m_lastRefundSync && now - *m_lastRefundSync <= m_timings.refundThrottle) {
        co_return;
    }
    m_lastRefundSync = now;

    struct Pending {
        std::int64_t id;
        std::string transactionID;
    };
    std::vector<Pending> pending;
    for (const stores::ShipmentRecord& record : m_services.log.records()) {
        if (pending.size() == refundBatch) {
            break;
        }
        if ((record.status == "REFUND_PENDING" || record.status == "REFUND_REQUESTED") &&
            !record.transactionID.empty()) {
            pending.push_back({record.id, record.transactionID});
        }
    }

    QPointer<AppState> self(this);
    shipping::ShippoClient* client = &m_services.shippo;
    const auto cancel = m_cancel;
    for (const Pending& record : pending) {
        const std::string transactionID = record.transactionID;
        auto read = [client, cancel, transactionID] { return client->transaction(transactionID, cancel.get()); };
        std::optional<shipping::ShippoTransaction> transaction;
        try {
            transaction = co_await inBackground(read);
        }
        catch (const std::exception&) {
            // Silent: the record stays pending and is asked again on a later run.
        }
        if (!self || cancel->isCancelled()) {
            co_return;
        }
        if (!transaction || text::upper(transaction->status) != "REFUNDED") {
            continue;
        }
        try {
            m_services.log.updateStatus(record.id, stores::ShipmentRecord::statusRefunded);
        }
        catch (const std::exception&) {
            // Silent as well: the row stays pending and is asked again.
        }
    }
}

// ---- Invoice scan ----

void AppState::handleInvoiceScan(const QString& code)
{
    if (m_flow != AppFlow::Main || m_scanBusy || m_scanRunning) {
        return;
    }
    const std::string text = code.toStdString();
    const std::optional<std::string> id = portal::QuillonInvoiceFetcher::invoiceID(text, m_services.config);
    if (!id) {
        setScanStatus(qs(postwick::portal::QuillonInvoiceError::badCode(text).what()));
        return;
    }
    setScanBusy(true);
    setScanStatus(qs("Loading invoice " + *id + " from quillon…"));
    (void)runInvoiceScan(*id);
}

QCoro::Task<> AppState::runInvoiceScan(std::string invoiceID)
{
    QPointer<AppState> self(this);
    m_scanRunning = true;
    m_scanCancel = std::make_shared<platform::CancellationToken>();
    const auto cancel = m_scanCancel;
    portal::QuillonInvoiceFetcher::Limits limits;
    limits.reach = m_timings.invoiceReachTimeout;
    limits.invoicePage = m_timings.invoicePageTimeout;
    limits.customerPage = m_timings.customerPageTimeout;
    limits.poll = m_timings.pollInterval;
    portal::QuillonInvoiceFetcher fetcher(m_services.auth, m_services.config, limits, cancel);

    std::optional<postwick::portal::QuillonInvoice> invoice;
    std::exception_ptr failure;
    try {
        invoice = co_await fetcher.fetch(invoiceID);
    }
    catch (...) {
        failure = std::current_exception();
    }
    // Signed out meanwhile: Sign Out has closed the look-up already.
    if (!self || cancel->isCancelled()) {
        co_return;
    }
    if (invoice) {
        setScannedInvoice(invoice);
        fillFromInvoice(*invoice);
        setScanStatus(qs("Invoice " + invoiceID + ": " + invoice->buyerName + " — label filled."));
        co_await invoiceAttentionAlert(*invoice);
        if (!self || cancel->isCancelled()) {
            co_return;
        }
    }
    else {
        setScanStatus(qs(describe(failure)));
        record(m_services.errorLog, "Quillon Invoice " + invoiceID, failure, true);
    }
    m_scanRunning = false;
    setScanBusy(false);
    Q_EMIT scanTaskEnded();
}

QCoro::Task<> AppState::invoiceAttentionAlert(postwick::portal::QuillonInvoice invoice)
{
    const auto attention = postwick::portal::InvoiceAttention::of(invoice);
    if (!attention) {
        co_return;
    }
    AsyncPrompter prompter(m_services.prompter);
    platform::Alert alert{platform::AlertStyle::Critical, attention->title, attention->message, {"OK"}};
    (void)co_await prompter.ask(std::move(alert));
}

// ---- Hand-offs to the New Label screen ----

void AppState::fillFromInvoice(const postwick::portal::QuillonInvoice& invoice)
{
    setDraftTo(invoice.address);
    setDraftReference(qs(invoice.invoiceID));
    setDraftFillCount(m_draftFillCount + 1);
    setTab(MainTab::NewLabel);
}

void AppState::fillRecipient(const stores::PostalContact& contact)
{
    shipping::ShippoAddress address = contact.asShippoAddress();
    address.company = shipping::CompanySanitizer::sanitize(address.company, m_services.config.storeNameConversions);
    setDraftTo(address);
    setDraftReference(QString());
    setDraftFillCount(m_draftFillCount + 1);
    setTab(MainTab::NewLabel);
}

} // namespace postwick::gui::state
