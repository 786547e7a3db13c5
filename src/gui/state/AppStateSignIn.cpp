// Sign-in, the saved sign-in in the keychain, and Sign Out.
#include <algorithm>
#include <chrono>
#include <exception>
#include <mutex>

#include <QPointer>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/portal/PortalScripts.h"
#include "core/shipping/Keychain.h"
#include "core/stores/ErrorLog.h"
#include "gui/common/Background.h"
#include "gui/portal/PortalDeadline.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/state/AppState.h"
#include "gui/state/AppStateDetail.h"

namespace postwick::gui::state {

using namespace detail;

namespace {

const std::string UserAccount = "quillon.username";
const std::string PasswordAccount = "quillon.password";
const std::string RememberKey = "quillon.remember";

// The portal's page stopped answering during the sign-in: it neither took the password nor
// refused it.
QString notAnswered(std::chrono::milliseconds limit)
{
    return QStringLiteral("Quillon didn't answer — the sign-in got no reply within %1 seconds. Try again in a moment.")
        .arg(QString::number(static_cast<double>(limit.count()) / 1000.0));
}

} // namespace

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
    // The whole sign-in has the limits of its steps together; each step has what is left of it.
    const portal::PortalDeadline road(timings.reachTimeout + timings.loginPageTimeout + timings.signedInTimeout);

    // A Sign Out just before may still be emptying the portal's data in the page the sign-in
    // uses; its own limit ends that soon enough.
    (void)co_await auth.untilSignedOut(road.within(timings.loginPageTimeout));
    if (!self) {
        co_return;
    }
    const bool reachable = co_await auth.isReachable(road.within(timings.reachTimeout));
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
                                                 road.within(timings.loginPageTimeout), timings.pollInterval);
    if (!self) {
        co_return;
    }
    if (!formShown) {
        setLoginBusy(false);
        setLoginError(QStringLiteral("Quillon is responding slowly — the login page didn't load after 40 seconds. "
                                     "Try again in a moment."));
        co_return;
    }

    // The form's own submit handler runs inside the fill: filling and the page that follows
    // share the signed-in page's limit. A page that stops answering in either is no answer to
    // the password, and must not cost the clerk the saved sign-in.
    const portal::PortalDeadline signedInPage(road.within(timings.signedInTimeout));
    const std::uint64_t unanswered = auth.unansweredCount();
    const QString fill = co_await auth.fillLogin(user, pass, signedInPage.left());
    if (!self) {
        co_return;
    }
    bool signedIn = false;
    if (auth.unansweredCount() == unanswered) {
        signedIn = co_await auth.waitForSignedIn(signedInPage.left(), timings.pollInterval);
        if (!self) {
            co_return;
        }
    }
    setLoginBusy(false);
    if (!signedIn && auth.unansweredCount() != unanswered) {
        setLoginError(notAnswered(timings.signedInTimeout));
        co_return;
    }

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
    // A label handed over by an earlier session is old news to the next one.
    forgetHandedOverLabel();
    // So are this session's invoice and the status strip's texts; a SCAN form still being made
    // keeps its progress text until it ends.
    setScannedInvoice(std::nullopt);
    setScanStatus(QString());
    setLastShipmentSummary(QString());
    if (!m_scanFormBusy) {
        setScanFormStatus(QString());
    }
    // What the purchases still running buy leaves the draft now, not when they end: the next
    // clerk's page must not offer the same parcel meanwhile.
    for (const LabelPurchases::Parcel& bought : m_labelPurchases.parcels()) {
        clearHandedOverDraft(bought.recipient, bought.reference);
    }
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
    // A Sign Out while the worker saved has already turned remembering off: it stays off.
    if (saved && writes->requested == ticket) {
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

} // namespace postwick::gui::state
