#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

#include "core/portal/PortalSite.h"
#include "core/portal/ScriptValue.h"

class QWebEngineCertificateError;
class QWebEngineProfile;
class QWebEngineView;

namespace postwick::platform {
class Clock;
struct DeploymentConfig;
class HttpTransport;
} // namespace postwick::platform

namespace postwick::gui::portal {

class PortalPage;

// The one connection to the staff portal: a hidden web view that signs in and reads pages
// the way a browser user would, by loading portal pages and evaluating short scripts in
// them. Its web profile keeps its cookies on disk in the storage folder, so persistent
// portal cookies survive a restart and session cookies do not; its HTTP cache is in memory
// only. Everything runs on the main thread.
class QuillonAuth final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuillonAuth)
    Q_PROPERTY(QString currentUrl READ currentUrl NOTIFY currentUrlChanged)
public:
    // A pause between two polls. The default waits on a Qt timer.
    using Pause = std::function<QCoro::Task<void>(std::chrono::milliseconds)>;

    // `storageFolder` (in the data folder) holds the web profile; the reachability probe
    // goes through `transport`; waits measure time with `clock`.
    QuillonAuth(const platform::DeploymentConfig& config, const std::filesystem::path& storageFolder,
                platform::HttpTransport& transport, const platform::Clock& clock, QObject* parent = nullptr);
    ~QuillonAuth() override;

    // The hidden view; never shown.
    [[nodiscard]] QWebEngineView& webView() const;
    [[nodiscard]] const postwick::portal::PortalSite& site() const noexcept { return m_site; }
    [[nodiscard]] QUrl loginUrl() const;
    // The address of the last page that finished loading, "" before the first.
    [[nodiscard]] QString currentUrl() const { return m_currentUrl; }

    void setPause(Pause pause);
    // Connection overrides for the probe ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"), for a
    // portal name the system's resolver does not know (the development stand-in).
    void setProbeConnectTo(std::vector<std::string> overrides);

    // Deletes the portal's cookies and starts loading the sign-in page; follow with
    // waitFor(LoginFormProbe). The password typed next is the one checked: should the portal
    // still send the browser on past its form (the deletion not yet through in the engine),
    // the cookies are deleted and the sign-in page asked for once more.
    void loadLoginPage();

    // Starts loading a portal page and returns its load ticket: loadFinishedSince(ticket)
    // turns true once a load that started after this call has finished successfully, so a
    // wait never takes the page shown before for the one asked for.
    std::uint64_t loadPage(const QUrl& url);
    [[nodiscard]] bool loadFinishedSince(std::uint64_t ticket) const noexcept { return m_finishedLoad >= ticket; }
    // The address of the page the view shows now.
    [[nodiscard]] QUrl pageUrl() const;
    // A pause between two polls (the one the waits use).
    [[nodiscard]] QCoro::Task<void> pause(std::chrono::milliseconds interval) const;

    // Whether the portal answers at all (any HTTP status) within `timeout`: one HEAD request
    // for the sign-in page, on a worker, without cookies.
    [[nodiscard]] QCoro::Task<bool> isReachable(std::chrono::milliseconds timeout) const;

    // Every evaluation below has a limit: a page busy in a script of its own for good answers
    // none, and holds its renderer with it. An evaluation unanswered by its limit (or, when that
    // was short, a trivial one within a moment more) counts as a page that stopped answering: the
    // page is replaced at once by a new one on the same profile (a renderer of its own; the
    // profile keeps the portal's cookies, the old page's renderer ends with it), and
    // unansweredCount() goes up, so that a caller can tell silence from "no".

    // Evaluates one expression in the current page: a string result, else "".
    [[nodiscard]] QCoro::Task<QString> evalString(QString script, std::chrono::milliseconds limit);
    // Evaluates one expression in the current page: a Boolean result, else false.
    [[nodiscard]] QCoro::Task<bool> evalBool(QString script, std::chrono::milliseconds limit);
    // How many evaluations have gone unanswered (and pages been replaced) so far.
    [[nodiscard]] std::uint64_t unansweredCount() const noexcept { return m_unanswered; }
    // For a wait whose page, `requested`, never finished loading: a renderer stuck in a page's
    // script holds that load, and every later one, for good, while an evaluation may still be
    // answered by the document before it. Unless the page shown is the one asked for and answers
    // (within a moment: a page merely slow to finish), it is replaced as a silent one is.
    [[nodiscard]] QCoro::Task<void> giveUpLoad(QUrl requested);

    // Evaluates `condition` until it is true (true) or `timeout` has passed (false), pausing
    // `interval` between evaluations; each evaluation has what is left of `timeout`. A limit of
    // zero or less evaluates nothing. A sign-in page asked for that has not finished loading by
    // the limit is abandoned.
    [[nodiscard]] QCoro::Task<bool> waitFor(QString condition, std::chrono::milliseconds timeout,
                                            std::chrono::milliseconds interval);
    // waitFor(SignedInProbe) that counts only while the page is a portal page other than the
    // sign-in page: a sign-in page that happens to say "log out" is no successful sign-in.
    [[nodiscard]] QCoro::Task<bool> waitForSignedIn(std::chrono::milliseconds timeout,
                                                    std::chrono::milliseconds interval);

    // Fills and submits the sign-in form when the current page is the portal's sign-in
    // page: "submitted", "no-form", "no-password-field" or "no-user-field"; "" elsewhere or
    // when the script failed or went unanswered within `limit` (a page's own submit handler
    // runs inside it).
    [[nodiscard]] QCoro::Task<QString> fillLogin(QString user, QString pass, std::chrono::milliseconds limit);

    // Deletes the portal profile's cookies and empties the portal's web storage and
    // IndexedDB, so the next person at the desk finds nothing of this one's portal session;
    // the view is left on an empty page of its own, whatever the last page was doing. False
    // when the storage could not be emptied (within 10 s).
    [[nodiscard]] QCoro::Task<bool> signOut();
    // Ends once no Sign Out is emptying the portal's data any more (at once when none is), or
    // when the limit has passed; true when none is. The next sign-in waits for it: both work
    // in the one page, and a sign-in page loaded into it meanwhile would be taken for the
    // emptying's own.
    [[nodiscard]] QCoro::Task<bool> untilSignedOut(std::chrono::milliseconds limit);

Q_SIGNALS:
    void currentUrlChanged(const QString& url);
    // A navigation off the allow-list was cancelled.
    void navigationRefused(const QUrl& url);
    // The last running Sign Out has ended.
    void signOutEnded();

private:
    enum class LoginLoad { None, Requested, Started, RetryRequested, RetryStarted };

    // The script's value; nothing when it has not answered within limit (the page is then replaced).
    [[nodiscard]] QCoro::Task<std::optional<postwick::portal::ScriptValue>> evaluate(QString script,
                                                                                     std::chrono::milliseconds limit);
    [[nodiscard]] QCoro::Task<bool> poll(QString condition, bool onSignedInPage, std::chrono::milliseconds timeout,
                                         std::chrono::milliseconds interval);
    // A new page on the profile in place of the one shown; the old one goes once control is
    // back in the event loop (its unanswered evaluations then answer nothing).
    void replacePage();
    [[nodiscard]] std::unique_ptr<PortalPage> makePage();
    bool decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    [[nodiscard]] bool trustCertificate(const QWebEngineCertificateError& error) const;
    void pageFinished(bool ok);
    // The ticket of a load about to be started.
    std::uint64_t nextLoadTicket();
    // Deletes the portal's cookies, then loads the sign-in page.
    void requestLoginPage();
    // Sign Out's work in the page.
    [[nodiscard]] QCoro::Task<bool> emptyPortalData();

    postwick::portal::PortalSite m_site;
    std::filesystem::path m_caFile;
    platform::HttpTransport& m_transport;
    const platform::Clock& m_clock;
    Pause m_pause;
    std::vector<std::string> m_probeConnectTo;
    LoginLoad m_loginLoad = LoginLoad::None;
    bool m_loadPending = false;
    // Load tickets: the last one handed out, the one the running load belongs to, and the
    // one of the last load that finished successfully.
    std::uint64_t m_loadRequested = 0;
    std::uint64_t m_startedLoad = 0;
    std::uint64_t m_finishedLoad = 0;
    // Set while sign-out's own document is on its way into the view.
    bool m_storageResetRequested = false;
    int m_signOutsRunning = 0;
    QString m_currentUrl;
    // Which page is shown: the first, or the one that replaced the one before it.
    std::uint64_t m_pageGeneration = 0;
    std::uint64_t m_unanswered = 0;
    // Replaced pages on their way out.
    std::vector<QPointer<QWebEnginePage>> m_retiredPages;
    // Cleared first thing on destruction: a suspended wait checks it before touching this.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Declared in this order so the view goes before its page and the page before its profile;
    // replaced pages not yet deleted go first of all (the destructor).
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<PortalPage> m_page;
    std::unique_ptr<QWebEngineView> m_view;
};

} // namespace postwick::gui::portal
