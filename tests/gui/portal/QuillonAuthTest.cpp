#include "gui/portal/QuillonAuth.h"

#include <QCoro/QCoroTask>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/platform/CurlHttpTransport.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/SystemClock.h"
#include "core/portal/InvoiceScrape.h"
#include "core/portal/PortalScripts.h"
#include "support/SandboxProcess.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/EventWaits.h"

// Readable failures: gtest finds the printer next to QString.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace postwick::gui::portal {
namespace {

using namespace std::chrono_literals;
using postwick::portal::PortalScripts;

const QString User = QStringLiteral("clerk@northvale.example");
const QString Password = QStringLiteral("correct horse battery");
// The limit of the tests' own evaluations: a page that answers does so long before.
constexpr std::chrono::milliseconds Answer = test::pageWaitLimit;

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// How many cookies of that name the engine's cookie file holds; 0 while it cannot be read.
int storedCookieCount(const std::filesystem::path& file, const char* name)
{
    sqlite3* db = nullptr;
    int count = 0;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT count(*) FROM cookies WHERE name = ?", -1, &statement, nullptr) ==
                SQLITE_OK &&
            sqlite3_bind_text(statement, 1, name, -1, SQLITE_STATIC) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            count = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return count;
}

class QuillonAuthTest : public ::testing::Test {
protected:
    test::TemporaryDirectory dir;
    // A sandbox of the test's own, with a CA and server certificate made for it.
    test::SandboxProcess sandbox{
        POSTWICK_SANDBOX_PATH,
        {"--portal-cert-dir=" + (dir / "certs").string(), "--portal-host=staff.northvale.example"}};
    platform::SystemClock clock;
    platform::CurlHttpTransport transport;

    [[nodiscard]] platform::DeploymentConfig config(const std::string& service = "portal",
                                                    const std::string& caFile = "ca.pem",
                                                    const std::string& host = "staff.northvale.example") const
    {
        auto config = platform::DeploymentConfig::defaults();
        config.portalHost = host;
        config.portalPort = sandbox.port(service);
        config.portalCaFile = (dir / "certs" / caFile).string();
        return config;
    }

    [[nodiscard]] std::unique_ptr<QuillonAuth> makeAuth(const platform::DeploymentConfig& config,
                                                        const platform::Clock& withClock)
    {
        auto auth = std::make_unique<QuillonAuth>(config, dir / "data", transport, withClock);
        const std::string port = std::to_string(config.portalPort);
        auth->setProbeConnectTo({config.portalHost + ":" + port + ":127.0.0.1:" + port});
        return auth;
    }
    [[nodiscard]] std::unique_ptr<QuillonAuth> makeAuth(const platform::DeploymentConfig& config)
    {
        return makeAuth(config, clock);
    }
    [[nodiscard]] std::unique_ptr<QuillonAuth> makeAuth() { return makeAuth(config()); }

    template <typename T>
    static T run(QCoro::Task<T> task)
    {
        return QCoro::waitFor(std::move(task));
    }

    [[nodiscard]] QUrl portalUrl(const QString& path) const
    {
        return QUrl(QStringLiteral("https://staff.northvale.example:%1%2").arg(sandbox.port("portal")).arg(path));
    }

    // Loads a page and waits for the engine to finish with it; the load's own success.
    static bool load(QuillonAuth& auth, const QUrl& url)
    {
        QWebEnginePage* page = auth.webView().page();
        // A page still loading (a wait may end before its load does) would answer first.
        if (page->isLoading()) {
            QSignalSpy previous(page, &QWebEnginePage::loadFinished);
            previous.wait(static_cast<int>(test::pageWaitLimit.count()));
        }
        QSignalSpy finished(page, &QWebEnginePage::loadFinished);
        page->load(url);
        if (!finished.wait(static_cast<int>(test::pageWaitLimit.count()))) {
            return false;
        }
        return finished.takeFirst().at(0).toBool();
    }

    // What a wait returned, or nothing when it has not ended within 20 s.
    static std::optional<bool> endOf(QCoro::Task<bool> wait)
    {
        const auto result = std::make_shared<std::optional<bool>>();
        const auto watch = [](QCoro::Task<bool> task, std::shared_ptr<std::optional<bool>> into) -> QCoro::Task<> {
            *into = co_await std::move(task);
        };
        (void)watch(std::move(wait), result);
        (void)QTest::qWaitFor([&] { return result->has_value(); }, 20'000);
        return *result;
    }

    static bool showsLoginForm(QuillonAuth& auth)
    {
        return run(auth.waitFor(qs(PortalScripts::LoginFormProbe), test::pageWaitLimit, 50ms));
    }

    // The sign-in steps the application runs on the connection; the fill script's result.
    static QString signIn(QuillonAuth& auth, const QString& user, const QString& password)
    {
        EXPECT_TRUE(run(auth.isReachable(test::pageWaitLimit)));
        auth.loadLoginPage();
        EXPECT_TRUE(showsLoginForm(auth));
        return run(auth.fillLogin(user, password, Answer));
    }
};

TEST_F(QuillonAuthTest, SignIn_RightPassword_ReachesDashboard)
{
    auto auth = makeAuth();
    EXPECT_EQ(signIn(*auth, User, Password), "submitted");
    EXPECT_TRUE(run(auth->waitForSignedIn(test::pageWaitLimit, 50ms)));
    EXPECT_EQ(auth->webView().page()->url(), portalUrl("/staff/dashboard.php"));
}

TEST_F(QuillonAuthTest, SignIn_WrongPassword_NotSignedIn)
{
    auto auth = makeAuth();
    EXPECT_EQ(signIn(*auth, User, QStringLiteral("wrong")), "submitted");
    EXPECT_TRUE(run(auth->waitFor(QStringLiteral("!!document.querySelector('.error')"), test::pageWaitLimit, 50ms)));
    EXPECT_FALSE(run(auth->waitForSignedIn(400ms, 50ms)));
}

TEST_F(QuillonAuthTest, SignIn_LoginPageSayingLogOut_NotCountedAsSignedIn)
{
    auto auth = makeAuth();
    ASSERT_TRUE(load(*auth, portalUrl("/staff/login.php?variant=says-log-out")));
    EXPECT_EQ(run(auth->fillLogin(User, QStringLiteral("wrong"), Answer)), "submitted");
    ASSERT_TRUE(run(auth->waitFor(QStringLiteral("!!document.querySelector('.error')"), test::pageWaitLimit, 50ms)));
    // The probe's text matches "log out" on the sign-in page; the page's address decides.
    EXPECT_TRUE(run(auth->evalBool(qs(PortalScripts::SignedInProbe), Answer)));
    EXPECT_FALSE(run(auth->waitForSignedIn(400ms, 50ms)));
}

TEST_F(QuillonAuthTest, FillLogin_PageVariants_ReportWhatIsMissingAndFillOnlyTheSignInPage)
{
    auto auth = makeAuth();
    const QString fields =
        QStringLiteral("[(document.querySelector('input[type=email], input[type=text]') || {}).value || '',"
                       " (document.querySelector('input[type=password]') || {}).value || '',"
                       " document.body.dataset.inputEvents || '0'].join('|')");
    struct Case {
        const char* path;
        const char* result;
        const char* fieldsAfter;
    };
    const Case cases[] = {
        {"/staff/login.php?variant=no-form", "no-form", "clerk@northvale.example|correct horse battery|2"},
        {"/staff/login.php?variant=no-user", "no-user-field", "||0"},
        {"/staff/login.php?variant=no-password", "no-password-field", "||0"},
        {"/staff/password.php", "", "||0"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(load(*auth, portalUrl(QString::fromUtf8(c.path)))) << c.path;
        EXPECT_EQ(run(auth->fillLogin(User, Password, Answer)), QString::fromUtf8(c.result)) << c.path;
        // Nothing is filled when something is missing or the page is not the sign-in page.
        EXPECT_EQ(run(auth->evalString(fields, Answer)), QString::fromUtf8(c.fieldsAfter)) << c.path;
    }
}

TEST_F(QuillonAuthTest, FillLogin_HostilePassword_ReachesFieldUnchanged)
{
    auto auth = makeAuth();
    ASSERT_TRUE(load(*auth, portalUrl("/staff/login.php?variant=no-form")));
    const QString password = QStringLiteral("q\"u'o\\te</script><b>\u00e9\u2028");
    EXPECT_EQ(run(auth->fillLogin(User, password, Answer)), "no-form");
    EXPECT_EQ(run(auth->evalString(QStringLiteral("document.querySelector('input[type=password]').value"), Answer)),
              password);
    // A line break cannot live in an input field, but the literal carries it intact.
    const std::string withBreak = "line1\nline2\\\"</script>";
    EXPECT_EQ(run(auth->evalString(qs(PortalScripts::jsonList(withBreak)) + "[0]", Answer)), qs(withBreak));
}

TEST_F(QuillonAuthTest, WaitFor_Conditions_PollUntilTrueOrDeadline)
{
    platform::FakeClock fakeClock;
    auto auth = makeAuth(config(), fakeClock);
    std::vector<std::chrono::milliseconds> pauses;
    auth->setPause([&](std::chrono::milliseconds pause) -> QCoro::Task<void> {
        pauses.push_back(pause);
        fakeClock.advance(pause);
        co_return;
    });
    ASSERT_TRUE(load(*auth, QUrl(QStringLiteral("about:blank"))));
    const auto evaluations = [&] {
        return run(auth->evalString(QStringLiteral("String(window.n || 0)"), Answer)).toInt();
    };
    const QString counted = QStringLiteral("(window.n = (window.n || 0) + 1, %1)");

    EXPECT_TRUE(run(auth->waitFor(counted.arg("true"), 40s, 300ms)));
    EXPECT_EQ(evaluations(), 1);
    EXPECT_TRUE(pauses.empty());

    // The sign-in wait of 40 s at 0.3 s: about 134 evaluations, no real waiting.
    run(auth->evalString(QStringLiteral("window.n = 0"), Answer));
    EXPECT_FALSE(run(auth->waitFor(counted.arg("false"), 40s, 300ms)));
    EXPECT_EQ(evaluations(), 134);
    EXPECT_EQ(pauses.size(), 134u);
    EXPECT_EQ(pauses.front(), 300ms);

    // A throwing condition counts as false and the polling goes on.
    run(auth->evalString(QStringLiteral("window.n = 0"), Answer));
    EXPECT_TRUE(run(auth->waitFor(counted.arg("window.n < 3 ? missing.property : true"), 40s, 300ms)));
    EXPECT_EQ(evaluations(), 3);
    EXPECT_FALSE(run(auth->waitFor(QStringLiteral("(function () { throw new Error('x'); })()"), 1s, 300ms)));

    run(auth->evalString(QStringLiteral("window.n = 0"), Answer));
    EXPECT_FALSE(run(auth->waitFor(counted.arg("true"), 0s, 300ms)));
    EXPECT_FALSE(run(auth->waitFor(counted.arg("true"), -1s, 300ms)));
    EXPECT_EQ(evaluations(), 0);
}

// A portal page whose own script never lets go answers no evaluation of ours: a wait still
// ends at its limit, and the sign-in reports it as it reports a page that did not load.
TEST_F(QuillonAuthTest, WaitFor_PageThatNeverAnswers_EndsAtItsLimit)
{
    auto auth = makeAuth();
    ASSERT_TRUE(load(*auth, portalUrl("/staff/login.php?variant=stuck")));
    // A condition that never holds: the page may still answer the first evaluations before its
    // own script takes it over, and only the limit may end the wait.
    EXPECT_EQ(endOf(auth->waitFor(QStringLiteral("false"), 500ms, 50ms)), false);
    EXPECT_EQ(endOf(auth->waitForSignedIn(500ms, 50ms)), false);
}

TEST_F(QuillonAuthTest, Eval_Results_ConvertedByTheirOwnType)
{
    auto auth = makeAuth();
    ASSERT_TRUE(load(*auth, QUrl(QStringLiteral("about:blank"))));
    EXPECT_TRUE(run(auth->evalBool(QStringLiteral("true"), Answer)));
    for (const char* notTrue : {"'true'", "1", "null", "undefined", "[true]", "missing.property"}) {
        EXPECT_FALSE(run(auth->evalBool(QString::fromUtf8(notTrue), Answer))) << notTrue;
    }
    EXPECT_EQ(run(auth->evalString(QStringLiteral("'text'"), Answer)), "text");
    for (const char* notText : {"42", "true", "null", "undefined", "({a: 'b'})", "missing.property"}) {
        EXPECT_EQ(run(auth->evalString(QString::fromUtf8(notText), Answer)), "") << notText;
    }
}

TEST_F(QuillonAuthTest, PageRequests_AnsweredSilently)
{
    auto auth = makeAuth();
    ASSERT_TRUE(load(*auth, portalUrl("/staff/password.php")));
    // Each would wait for a person at a dialog or open a window; all are refused at once.
    EXPECT_EQ(run(auth->evalString(QStringLiteral("String(alert('x'))"), Answer)), "undefined");
    EXPECT_EQ(run(auth->evalString(QStringLiteral("String(confirm('x'))"), Answer)), "false");
    EXPECT_EQ(run(auth->evalString(QStringLiteral("String(prompt('x', 'y'))"), Answer)), "null");
    // The engine hands the page a window at once; the view never takes it and it closes.
    run(auth->evalString(QStringLiteral("window.popup = window.open(location.href); ''"), Answer));
    EXPECT_TRUE(run(auth->waitFor(QStringLiteral("!window.popup || window.popup.closed"), test::pageWaitLimit, 50ms)));
}

TEST_F(QuillonAuthTest, IsReachable_AnyAnswerCountsAndSilenceTimesOut)
{
    EXPECT_TRUE(run(makeAuth(config("portal-failing"))->isReachable(test::pageWaitLimit)));

    auto silent = makeAuth(config("portal-silent"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(run(silent->isReachable(1s)));
    EXPECT_GE(timer.elapsed(), 900);
    // Ended by its own limit, not by the transport's minute (a busy machine adds seconds).
    EXPECT_LT(timer.elapsed(), platform::HttpRequest{}.timeout.count() / 2);

    // Trust comes from the configured CA file only.
    EXPECT_FALSE(run(makeAuth(config("portal", "other-ca.pem"))->isReachable(5s)));
}

TEST_F(QuillonAuthTest, Navigation_OffTheAllowList_Cancelled)
{
    auto auth = makeAuth();
    auth->loadLoginPage();
    ASSERT_TRUE(showsLoginForm(*auth));
    const QString port = QString::number(sandbox.port("portal"));
    const QString refusedTargets[] = {
        QStringLiteral("https://other.northvale.example:%1/staff/login.php").arg(port),
        QStringLiteral("https://sub.staff.northvale.example:%1/staff/login.php").arg(port),
        QStringLiteral("http://staff.northvale.example:%1/staff/login.php").arg(port),
        QStringLiteral("https://staff.northvale.example/staff/login.php"),
    };
    for (const QString& target : refusedTargets) {
        QSignalSpy refused(auth.get(), &QuillonAuth::navigationRefused);
        run(auth->evalString(QStringLiteral("location.href = '%1'; ''").arg(target), Answer));
        ASSERT_TRUE(refused.count() > 0 || refused.wait(5'000)) << target.toStdString();
        EXPECT_EQ(refused.takeFirst().at(0).toUrl(), QUrl(target));
    }
    EXPECT_EQ(auth->webView().page()->url(), auth->loginUrl());
    EXPECT_TRUE(run(auth->evalBool(qs(PortalScripts::LoginFormProbe), Answer)));
}

TEST_F(QuillonAuthTest, SignOut_SignedIn_SessionAndPortalStorageGone)
{
    auto auth = makeAuth();
    ASSERT_EQ(signIn(*auth, User, Password), "submitted");
    ASSERT_TRUE(run(auth->waitForSignedIn(test::pageWaitLimit, 50ms)));
    // What a portal page may keep in the browser about the clerk's session.
    run(auth->evalString(QStringLiteral("localStorage.setItem('draft', 'invoice 1042');"
                                        " sessionStorage.setItem('tab', 'open');"
                                        " var request = indexedDB.open('clerk-cache');"
                                        " request.onupgradeneeded = function () {"
                                        " request.result.createObjectStore('notes'); };"
                                        " request.onsuccess = function () {"
                                        " request.result.close(); window.stored = true; }; ''"),
                         Answer));
    ASSERT_TRUE(run(auth->waitFor(QStringLiteral("window.stored === true"), test::pageWaitLimit, 50ms)));

    EXPECT_TRUE(run(auth->signOut()));

    ASSERT_TRUE(load(*auth, portalUrl("/staff/dashboard.php")));
    EXPECT_EQ(auth->webView().page()->url(), auth->loginUrl());
    EXPECT_TRUE(showsLoginForm(*auth));
    EXPECT_EQ(run(auth->evalString(QStringLiteral("localStorage.length + '|' + sessionStorage.length"), Answer)),
              "0|0");
    run(auth->evalString(QStringLiteral("indexedDB.databases().then(function (list) {"
                                        " window.databases = list.map(function (d) { return d.name; }).join(); });"
                                        " ''"),
                         Answer));
    ASSERT_TRUE(run(auth->waitFor(QStringLiteral("typeof window.databases === 'string'"), test::pageWaitLimit, 50ms)));
    EXPECT_EQ(run(auth->evalString(QStringLiteral("window.databases"), Answer)), "");
}

TEST_F(QuillonAuthTest, LoadLoginPage_StillSignedIn_PasswordCheckedAgain)
{
    // One portal sends a signed-in browser straight on to the dashboard; the lenient one
    // shows it the form and then takes any password. Either way the typed one is checked.
    for (const char* service : {"portal", "portal-lenient"}) {
        auto auth = makeAuth(config(service));
        ASSERT_EQ(signIn(*auth, User, Password), "submitted") << service;
        ASSERT_TRUE(run(auth->waitForSignedIn(test::pageWaitLimit, 50ms))) << service;

        EXPECT_EQ(signIn(*auth, User, QStringLiteral("wrong")), "submitted") << service;
        EXPECT_TRUE(run(auth->waitFor(QStringLiteral("!!document.querySelector('.error')"), test::pageWaitLimit, 50ms)))
            << service;
        EXPECT_FALSE(run(auth->waitForSignedIn(400ms, 50ms))) << service;
    }
}

TEST_F(QuillonAuthTest, Restart_SameDataFolder_KeepsPersistentCookieOnly)
{
    {
        auto auth = makeAuth();
        ASSERT_EQ(signIn(*auth, User, Password), "submitted");
        ASSERT_TRUE(run(auth->waitForSignedIn(test::pageWaitLimit, 50ms)));
    }
    // The engine writes its cookie file on its own threads after the profile is gone; a new
    // process would start after that, so this one waits for it too.
    const auto cookieFile = dir / "data" / "WebEngine" / "Cookies";
    ASSERT_TRUE(QTest::qWaitFor([&] { return storedCookieCount(cookieFile, "pw_remember") > 0; },
                                static_cast<int>(test::pageWaitLimit.count())));
    auto restarted = makeAuth();
    ASSERT_TRUE(load(*restarted, portalUrl("/staff/cookies.php")));
    const QString cookies =
        run(restarted->evalString(QStringLiteral("document.getElementById('cookies').textContent"), Answer));
    EXPECT_TRUE(cookies.contains(QStringLiteral("pw_remember"))) << cookies.toStdString();
    EXPECT_FALSE(cookies.contains(QStringLiteral("PWSESSID"))) << cookies.toStdString();
}

TEST_F(QuillonAuthTest, Certificate_OtherCaOrOtherHost_Rejected)
{
    struct Case {
        const char* name;
        platform::DeploymentConfig config;
    };
    const Case cases[] = {
        {"certificate from another CA", config("portal", "other-ca.pem")},
        {"certificate for another host", config("portal", "ca.pem", "other.northvale.example")},
    };
    for (const auto& c : cases) {
        auto auth = makeAuth(c.config);
        EXPECT_FALSE(load(*auth, auth->loginUrl())) << c.name;
        EXPECT_FALSE(run(auth->evalBool(qs(PortalScripts::LoginFormProbe), Answer))) << c.name;
        EXPECT_EQ(auth->currentUrl(), "") << c.name;
    }
}

TEST_F(QuillonAuthTest, ScrapeScript_InvoicePages_ReadAsTheLayoutPrescribes)
{
    using Json = nlohmann::json;
    auto auth = makeAuth();
    ASSERT_EQ(signIn(*auth, User, Password), "submitted");
    ASSERT_TRUE(run(auth->waitForSignedIn(test::pageWaitLimit, 50ms)));

    const Json lovelace = {
        // The earlier empty Name cell gives way; no-break spaces read as spaces.
        {"fields",
         {{"Name", "Ada Lovelace"},
          {"Email", "ada@example.com"},
          {"Address", "12 Crescent Road"},
          {"City", "Austin, texas"},
          {"Zip", "78701"},
          {"Phone", "512-555-0100"},
          {"Codes", "arc14, 2ac14 / -"}}},
        // The 7-cell row is skipped; the table under both headings adds to both lists.
        {"items",
         {{{"title", "1oz Gold Eagle"}, {"qty", "1"}, {"total", "$2,100.00"}},
          {{"title", "Morgan Silver Dollar"}, {"qty", "2"}, {"total", "$80.00"}},
          {{"title", "Combined lot"}, {"qty", "1"}, {"total", "$0.00"}}}},
        // The note with an empty first cell is skipped.
        {"notes",
         {{{"text", "Leave at the back door"}, {"by", "Jo Staff"}, {"date", "2026-06-01 10:15"}},
          {{"text", "Insured in transit"}, {"by", "Combined lot"}, {"date", "Ops"}}}},
        {"shipMethod", "USPS Priority Mail"},
        {"shipCost", "$12.00"},
        {"tracking", "-"},
        {"paid", "$2,112.00"},
        {"profileUserID", "501"},
    };
    Json multiLine = {
        {"fields",
         {{"Name", "Multi Line"},
          {"Address", "1 Main St\nSuite 5"},
          {"City", "Dallas,\nTX"},
          {"Zip", "75201"},
          {"Company Name", "Acme Ltd"}}},
        {"items", {{{"title", "Proof Set"}, {"qty", "1"}, {"total", "$10.00"}}}},
        {"notes", Json::array()},
        {"shipMethod", ""},
        {"shipCost", ""},
        {"tracking", "-"},
        {"paid", ""},
        {"profileUserID", ""},
    };
    struct Case {
        const char* invoice;
        Json expected;
    };
    const Case cases[] = {
        {"12345", lovelace},
        // Redefined JSON.stringify, String.prototype.trim and document.querySelector change nothing.
        {"66666", lovelace},
        {"44444", multiLine},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(load(*auth, QUrl(qs(auth->site().invoiceUrl(c.invoice))))) << c.invoice;
        const QString raw = run(auth->evalString(qs(postwick::portal::InvoiceScrape::script()), Answer));
        const Json actual = Json::parse(raw.toStdString(), nullptr, false);
        EXPECT_EQ(actual, c.expected) << c.invoice << "\n" << raw.toStdString();
    }
    // A profile link without digits gives no profile id.
    ASSERT_TRUE(load(*auth, QUrl(qs(auth->site().invoiceUrl("55555")))));
    const Json nonDigit = Json::parse(
        run(auth->evalString(qs(postwick::portal::InvoiceScrape::script()), Answer)).toStdString(), nullptr, false);
    EXPECT_EQ(nonDigit.value("profileUserID", "?"), "");
}

} // namespace
} // namespace postwick::gui::portal
