#include "gui/portal/QuillonAuth.h"

#include <algorithm>
#include <coroutine>
#include <optional>
#include <string_view>
#include <utility>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>

#include <QMetaObject>
#include <QSslCertificate>
#include <QTimer>
#include <QWebEngineCertificateError>
#include <QWebEngineCookieStore>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>

#include "core/platform/Clock.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/HttpTransport.h"
#include "core/portal/CertificateChainCheck.h"
#include "core/portal/PortalScripts.h"
#include "gui/common/Background.h"
#include "gui/portal/PortalConversions.h"
#include "gui/portal/PortalDeadline.h"
#include "gui/portal/PortalPage.h"

namespace postwick::gui::portal {
namespace {

// A limit timer goes with its evaluation, which may end inside the timer's own signal.
struct LaterDeleter {
    void operator()(QTimer* timer) const noexcept
    {
        timer->stop();
        timer->deleteLater();
    }
};

struct EvaluationState {
    std::optional<QVariant> value; // nothing when the limit passed first
    bool done = false;
    bool suspended = false;
    std::coroutine_handle<> waiting;
    std::unique_ptr<QTimer, LaterDeleter> limit;

    // The first of the answer and the limit ends the evaluation.
    void finish(std::optional<QVariant> result)
    {
        if (done) {
            return;
        }
        value = std::move(result);
        done = true;
        if (limit) {
            limit->stop();
        }
        if (suspended) {
            suspended = false;
            waiting.resume();
        }
    }
};

// Resumes the awaiting coroutine once with the script's value, or with nothing once its limit
// has passed: a page busy in a script of its own never answers. The engine may answer at once
// (no document yet) or later on the main thread.
class ScriptEvaluation final {
public:
    ScriptEvaluation(QWebEnginePage& page, QString script, std::chrono::milliseconds limit)
        : m_page(page)
        , m_script(std::move(script))
        , m_limit(limit)
        , m_state(std::make_shared<EvaluationState>())
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        // The application's own world shares the document but none of the page's globals: a
        // page that redefines JSON, String.prototype or document.querySelector cannot reach
        // the script.
        m_page.runJavaScript(m_script, QWebEngineScript::ApplicationWorld,
                             [state = m_state](const QVariant& value) { state->finish(value); });
        if (m_state->done) {
            return false;
        }
        m_state->suspended = true;
        m_state->limit.reset(new QTimer);
        m_state->limit->setSingleShot(true);
        m_state->limit->setTimerType(Qt::PreciseTimer);
        QObject::connect(m_state->limit.get(), &QTimer::timeout, [weak = std::weak_ptr<EvaluationState>(m_state)] {
            if (const auto state = weak.lock()) {
                state->finish(std::nullopt);
            }
        });
        m_state->limit->start(m_limit);
        return true;
    }

    std::optional<QVariant> await_resume() { return m_state->value; }

private:
    QWebEnginePage& m_page;
    QString m_script;
    std::chrono::milliseconds m_limit;
    std::shared_ptr<EvaluationState> m_state;
};

// Emptying the portal's storage takes a moment in the engine; it has this long.
constexpr std::chrono::seconds storageClearLimit{10};
// A page that is free answers a trivial script at once; a busy one well within this.
constexpr std::chrono::seconds answerLimit{2};
constexpr std::chrono::milliseconds storageClearInterval{100};

QCoro::Task<void> timerPause(std::chrono::milliseconds duration)
{
    co_await QCoro::sleepFor(duration);
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace

QuillonAuth::QuillonAuth(const platform::DeploymentConfig& config, const std::filesystem::path& storageFolder,
                         platform::HttpTransport& transport, const platform::Clock& clock, QObject* parent)
    : QObject(parent)
    , m_site(postwick::portal::PortalSite::fromConfig(config))
    , m_caFile(config.portalCaFile)
    , m_transport(transport)
    , m_clock(clock)
    , m_pause(timerPause)
{
    // A named profile keeps its cookies on disk (Qt's default profile keeps nothing);
    // persistent cookies are restored at the next start, session cookies are not.
    m_profile = std::make_unique<QWebEngineProfile>(QStringLiteral("portal"));
    m_profile->setPersistentStoragePath(QString::fromStdString((storageFolder / "WebEngine").string()));
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::AllowPersistentCookies);
    // Portal pages are cached in memory only, never on disk. (NoCache would make the engine
    // clear its cache and rebuild its network state a moment later, silently dropping a
    // page load started in between.)
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    connect(m_profile.get(), &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });

    m_page = makePage();
    m_view = std::make_unique<QWebEngineView>();
    m_view->setPage(m_page.get());
}

QuillonAuth::~QuillonAuth()
{
    *m_alive = false;
    // Before the profile: a page may not outlive it.
    for (const QPointer<QWebEnginePage>& page : m_retiredPages) {
        delete page.data();
    }
}

std::unique_ptr<PortalPage> QuillonAuth::makePage()
{
    const std::uint64_t generation = m_pageGeneration;
    // A replaced page still waiting for deletion decides nothing more: it may navigate nowhere.
    auto page = std::make_unique<PortalPage>(
        m_profile.get(),
        [this, generation](const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame) {
            return generation == m_pageGeneration && decideNavigation(url, type, isMainFrame);
        },
        [this, generation](const QWebEngineCertificateError& error) {
            return generation == m_pageGeneration && trustCertificate(error);
        });
    connect(page.get(), &QWebEnginePage::loadStarted, this, [this] { m_startedLoad = m_loadRequested; });
    connect(page.get(), &QWebEnginePage::loadFinished, this, &QuillonAuth::pageFinished);
    return page;
}

void QuillonAuth::replacePage()
{
    ++m_pageGeneration;
    std::unique_ptr<PortalPage> old = std::exchange(m_page, makePage());
    m_view->setPage(m_page.get());
    old->disconnect(this);
    // Deleting a page answers its evaluations in flight with nothing, from inside the deletion:
    // later, so that no waiting workflow resumes in the middle of this. Its renderer ends with it.
    m_retiredPages.erase(std::remove(m_retiredPages.begin(), m_retiredPages.end(), nullptr), m_retiredPages.end());
    m_retiredPages.emplace_back(old.get());
    old.release()->deleteLater();
    // Whatever was asked of the old page is not coming.
    m_loadPending = false;
    m_loginLoad = LoginLoad::None;
    m_storageResetRequested = false;
    if (!m_currentUrl.isEmpty()) {
        m_currentUrl.clear();
        Q_EMIT currentUrlChanged(m_currentUrl);
    }
}

QWebEngineView& QuillonAuth::webView() const
{
    return *m_view;
}

QUrl QuillonAuth::loginUrl() const
{
    return QUrl(fromUtf8(m_site.loginUrl()));
}

void QuillonAuth::setPause(Pause pause)
{
    m_pause = std::move(pause);
}

void QuillonAuth::setProbeConnectTo(std::vector<std::string> overrides)
{
    m_probeConnectTo = std::move(overrides);
}

void QuillonAuth::loadLoginPage()
{
    // A page of its own once the last one has shown anything: an earlier attempt that ran out
    // may have left it to a script that takes its renderer over, and a load into it would wait
    // for good. The profile keeps the portal's cookies.
    if (!m_page->url().isEmpty()) {
        replacePage();
    }
    m_loginLoad = LoginLoad::Requested;
    requestLoginPage();
}

std::uint64_t QuillonAuth::nextLoadTicket()
{
    ++m_loadRequested;
    // A page still loading reports no new start for the load that replaces it, only its
    // own end (unsuccessful, so never counted): the next successful end is the new load's.
    if (m_page->isLoading()) {
        m_startedLoad = m_loadRequested;
    }
    return m_loadRequested;
}

std::uint64_t QuillonAuth::loadPage(const QUrl& url)
{
    const std::uint64_t ticket = nextLoadTicket();
    m_page->load(url);
    return ticket;
}

QUrl QuillonAuth::pageUrl() const
{
    return m_page->url();
}

QCoro::Task<void> QuillonAuth::pause(std::chrono::milliseconds interval) const
{
    return m_pause(interval);
}

void QuillonAuth::requestLoginPage()
{
    // Without the portal's cookies the password typed now is the one checked: a portal may
    // show its form to a browser still signed in and take anything, or move it on by script.
    m_profile->cookieStore()->deleteAllCookies();
    m_loadPending = true;
    (void)nextLoadTicket();
    m_page->load(loginUrl());
}

QCoro::Task<bool> QuillonAuth::isReachable(std::chrono::milliseconds timeout) const
{
    // A zero limit would mean "no limit" to the transport.
    if (timeout <= std::chrono::milliseconds::zero()) {
        co_return false;
    }
    platform::HttpRequest request;
    request.method = "HEAD";
    request.headOnly = true;
    request.url = m_site.loginUrl();
    request.timeout = timeout;
    request.caFile = m_caFile.string();
    request.connectTo = m_probeConnectTo;
    platform::HttpTransport* transport = &m_transport;
    // Named: g++ 12 destroys the captures of a lambda temporary in a co_await expression twice.
    auto probe = [transport, request] {
        try {
            (void)transport->send(request);
            return true;
        }
        catch (const std::exception&) {
            return false;
        }
    };
    co_return co_await inBackground(probe);
}

QCoro::Task<std::optional<postwick::portal::ScriptValue>> QuillonAuth::evaluate(QString script,
                                                                                std::chrono::milliseconds limit)
{
    const auto alive = m_alive;
    const std::uint64_t generation = m_pageGeneration;
    // Named: g++ 12 destroys the members of an awaitable temporary in a co_await expression twice.
    ScriptEvaluation evaluation(*m_page, std::move(script), std::max(limit, std::chrono::milliseconds::zero()));
    const std::optional<QVariant> value = co_await evaluation;
    if (!*alive) {
        co_return postwick::portal::ScriptValue();
    }
    if (!value) {
        // The page may have been replaced meanwhile (by another wait or a sign-out): only the
        // silence of the page shown replaces it.
        if (generation != m_pageGeneration) {
            co_return std::nullopt;
        }
        // What was left of a wait may have been too little for a page that is merely busy: such
        // a page is given a moment more to answer anything at all.
        if (limit < answerLimit) {
            ScriptEvaluation again(*m_page, QStringLiteral("true"), answerLimit);
            const std::optional<QVariant> answer = co_await again;
            if (!*alive || answer || generation != m_pageGeneration) {
                co_return std::nullopt;
            }
        }
        ++m_unanswered;
        replacePage();
        co_return std::nullopt;
    }
    co_return scriptValueOf(*value);
}

QCoro::Task<QString> QuillonAuth::evalString(QString script, std::chrono::milliseconds limit)
{
    const auto value = co_await evaluate(std::move(script), limit);
    co_return fromUtf8(value.value_or(postwick::portal::ScriptValue()).asText());
}

QCoro::Task<bool> QuillonAuth::evalBool(QString script, std::chrono::milliseconds limit)
{
    const auto value = co_await evaluate(std::move(script), limit);
    co_return value.value_or(postwick::portal::ScriptValue()).asBool();
}

QCoro::Task<void> QuillonAuth::giveUpLoad(QUrl requested)
{
    const auto alive = m_alive;
    const std::uint64_t generation = m_pageGeneration;
    const auto shown = co_await evaluate(QStringLiteral("location.href"), answerLimit);
    // Unanswered: replaced already.
    if (*alive && shown && generation == m_pageGeneration && QUrl(fromUtf8(shown->asText())) != requested) {
        replacePage();
    }
}

QCoro::Task<bool> QuillonAuth::poll(QString condition, bool onSignedInPage, std::chrono::milliseconds timeout,
                                    std::chrono::milliseconds interval)
{
    const auto alive = m_alive;
    const auto deadline = m_clock.now() + timeout;
    for (;;) {
        const auto now = m_clock.now();
        if (!(now < deadline)) {
            co_return false;
        }
        // Until the sign-in page asked for has finished loading, the page on screen is
        // the one before it (an earlier error page shows a form too): its answers do not count.
        bool holds = false;
        if (!m_loadPending) {
            // The answer has what is left of the limit: a page that never answers ends the wait
            // (and is replaced).
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
            const auto answer = co_await evaluate(condition, left);
            if (!*alive || !answer) {
                co_return false;
            }
            holds = answer->asBool();
        }
        if (holds && (!onSignedInPage || m_site.isSignedInPage(pageAddressOf(m_page->url())))) {
            co_return true;
        }
        co_await m_pause(interval);
        if (!*alive) {
            co_return false;
        }
        if (m_loadPending && !(m_clock.now() < deadline)) {
            co_await giveUpLoad(loginUrl());
            co_return false;
        }
    }
}

QCoro::Task<bool> QuillonAuth::waitFor(QString condition, std::chrono::milliseconds timeout,
                                       std::chrono::milliseconds interval)
{
    return poll(std::move(condition), false, timeout, interval);
}

QCoro::Task<bool> QuillonAuth::waitForSignedIn(std::chrono::milliseconds timeout, std::chrono::milliseconds interval)
{
    return poll(fromUtf8(postwick::portal::PortalScripts::SignedInProbe), true, timeout, interval);
}

QCoro::Task<QString> QuillonAuth::fillLogin(QString user, QString pass, std::chrono::milliseconds limit)
{
    if (!m_site.isLoginPage(pageAddressOf(m_page->url()))) {
        co_return QString();
    }
    const std::string script =
        postwick::portal::PortalScripts::fillLogin(user.toStdString(), pass.toStdString(), m_site);
    co_return co_await evalString(fromUtf8(script), limit);
}

QCoro::Task<bool> QuillonAuth::signOut()
{
    const auto alive = m_alive;
    ++m_signOutsRunning;
    const bool emptied = co_await emptyPortalData();
    if (*alive && --m_signOutsRunning == 0) {
        Q_EMIT signOutEnded();
    }
    co_return emptied;
}

QCoro::Task<bool> QuillonAuth::untilSignedOut(std::chrono::milliseconds limit)
{
    const auto alive = m_alive;
    if (m_signOutsRunning > 0 && limit > std::chrono::milliseconds::zero()) {
        (void)co_await qCoro(this, &QuillonAuth::signOutEnded, limit);
    }
    if (!*alive) {
        co_return false;
    }
    co_return m_signOutsRunning == 0;
}

QCoro::Task<bool> QuillonAuth::emptyPortalData()
{
    const auto alive = m_alive;
    // A page of its own: the last one may be held by a script that never lets go (a look-up
    // stopped by this sign-out may have been waiting on it), and its renderer with it.
    replacePage();
    // The memory cache is left alone: clearHttpCache() rebuilds the engine's network state
    // when it is done, which silently drops the page load that usually follows.
    m_profile->cookieStore()->deleteAllCookies();
    // Web storage is reached only from a document of the portal's own origin: an empty one
    // made here, never asked of the portal (which may be out of reach by now), empties it.
    // It also takes the last portal page off the view.
    const std::string document = "<!doctype html><title></title><script>" +
                                 std::string(postwick::portal::PortalScripts::ClearStorage) + "</script>";
    m_storageResetRequested = true;
    (void)nextLoadTicket();
    m_page->setHtml(fromUtf8(document), QUrl(fromUtf8(m_site.origin() + "/")));
    const PortalDeadline deadline(storageClearLimit);
    const bool finished = co_await poll(fromUtf8(postwick::portal::PortalScripts::StorageClearDone), false,
                                        deadline.left(), storageClearInterval);
    if (!*alive) {
        co_return false;
    }
    m_storageResetRequested = false;
    if (!finished) {
        co_return false;
    }
    co_return co_await evalBool(fromUtf8(postwick::portal::PortalScripts::StorageCleared), deadline.left());
}

bool QuillonAuth::decideNavigation(const QUrl& url, QWebEnginePage::NavigationType type, bool isMainFrame)
{
    if (m_storageResetRequested && isMainFrame && type == QWebEnginePage::NavigationTypeTyped &&
        url.scheme() == QStringLiteral("data")) {
        // Sign-out's own empty document; the allow-list has no room for data addresses.
        m_storageResetRequested = false;
        m_loginLoad = LoginLoad::None;
        return true;
    }
    const postwick::portal::PageAddress address = pageAddressOf(url);
    if (!m_site.allowsNavigation(address)) {
        Q_EMIT navigationRefused(url);
        return false;
    }
    if (!isMainFrame) {
        return true;
    }
    if (type == QWebEnginePage::NavigationTypeRedirect) {
        if (m_loginLoad == LoginLoad::Started && !m_site.isLoginPage(address)) {
            // Still signed in from before: forget that session and ask for the form again.
            m_loginLoad = LoginLoad::RetryRequested;
            QMetaObject::invokeMethod(
                this, [this] { requestLoginPage(); }, Qt::QueuedConnection);
            return false;
        }
        return true;
    }
    if (m_loginLoad == LoginLoad::Requested && m_site.isLoginPage(address)) {
        m_loginLoad = LoginLoad::Started;
    }
    else if (m_loginLoad == LoginLoad::RetryRequested && m_site.isLoginPage(address)) {
        m_loginLoad = LoginLoad::RetryStarted;
    }
    else {
        m_loginLoad = LoginLoad::None;
    }
    return true;
}

bool QuillonAuth::trustCertificate(const QWebEngineCertificateError& error) const
{
    // Only an issuer the engine does not know can be vouched for by the configured CA file;
    // every other certificate fault stays fatal.
    if (!error.isOverridable() || error.type() != QWebEngineCertificateError::CertificateAuthorityInvalid ||
        !m_site.isPortalPage(pageAddressOf(error.url()))) {
        return false;
    }
    std::vector<std::string> chain;
    for (const QSslCertificate& certificate : error.certificateChain()) {
        const QByteArray der = certificate.toDer();
        chain.emplace_back(der.constData(), static_cast<size_t>(der.size()));
    }
    return postwick::portal::CertificateChainCheck(m_caFile).problem(chain, m_site.host()).empty();
}

void QuillonAuth::pageFinished(bool ok)
{
    // The load asked for is over, or ended by the next one; either way the page now on screen is
    // no longer the one before it.
    m_loadPending = false;
    if (!ok) {
        return;
    }
    m_finishedLoad = std::max(m_finishedLoad, m_startedLoad);
    const QString url = m_page->url().isEmpty() ? QString() : m_page->url().toString(QUrl::FullyEncoded);
    if (url != m_currentUrl) {
        m_currentUrl = url;
        Q_EMIT currentUrlChanged(m_currentUrl);
    }
}

} // namespace postwick::gui::portal
