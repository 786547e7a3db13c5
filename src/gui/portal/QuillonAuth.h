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

    // Evaluates one expression in the current page: a string result, else "".
    [[nodiscard]] QCoro::Task<QString> evalString(QString script);
    // Evaluates one expression in the current page: a Boolean result, else false.
    [[nodiscard]] QCoro::Task<bool> evalBool(QString script);

    // Evaluates `condition` until it is true (true) or `timeout` has passed (false), pausing
    // `interval` between evaluations. A limit of zero or less evaluates nothing.
    [[nodiscard]] QCoro::Task<bool> waitFor(QString condition, std::chrono::milliseconds timeout,
                                            std::chrono::milliseconds interval);
    // waitFor(SignedInProbe) that counts only while the page is a portal page other than the
    // sign-in page: a sign-in page that happens to say "log out" is no successful sign-in.
    [[nodiscard]] QCoro::Task<bool> waitForSignedIn(std::chrono::milliseconds timeout,
                                                    std::chrono::milliseconds interval);

    // Fills and submits the sign-in form when the current page is the portal's sign-in
    // page: "submitted", "no-form", "no-password-field" or "no-user-field"; "" elsewhere or
    // when the script failed.
    [[nodiscard]] QCoro::Task<QString> fillLogin(QString user, QString pass);

    // Deletes the portal profile's cookies and empties the portal's web storage and
    // IndexedDB, so the next person at the desk finds nothing of this one's portal session;
    // the view is left on an empty page. False when the storage could not be emptied
    // (within 10 s).
    [[nodiscard]] QCoro::Task<bool> signOut();

Q_SIGNALS:
    void currentUrlChanged(const QString& url);
    // A navigation off the allow-list was cancelled.
    void navigationRefused(const QUrl& url);

private:
    enum class LoginLoad { None, Requested, Started, RetryRequested, RetryStarted };

    // The script's value; nothing when it has not answered within limit.
    [[nodiscard]] QCoro::Task<std::optional<postwick::portal::ScriptValue>>
    evaluate(QString script, std::optional<std::chrono::milliseconds> limit);
    [[nodiscard]] QCoro::Task<bool> poll(QString condition, bool onSignedInPage, std::chrono::milliseconds timeout,
                                         std::chrono::milliseconds interval);
    bool decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame);
    [[nodiscard]] bool trustCertificate(const QWebEngineCertificateError& error) const;
    void pageFinished(bool ok);
    // The ticket of a load about to be started.
    std::uint64_t nextLoadTicket();
    // Deletes the portal's cookies, then loads the sign-in page.
    void requestLoginPage();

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
    QString m_currentUrl;
    // Cleared first thing on destruction: a suspended wait checks it before touching this.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // Declared in this order so the view goes before its page and the page before its profile.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<PortalPage> m_page;
    std::unique_ptr<QWebEngineView> m_view;
};

} // namespace postwick::gui::portal
