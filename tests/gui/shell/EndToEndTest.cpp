// The application as it runs: the composition root with the local stand-ins, a real web
// engine, real SQLite and settings files, and a real keyring. Runs only under
// with-keyring.sh (POSTWICK_REAL_KEYRING set), which CTest does as ShellEndToEnd.
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWebEngineView>

#include "app/CompositionRoot.h"
#include "core/platform/CurlHttpTransport.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/ShipmentLog.h"
#include "gui/brand/HeaderButton.h"
#include "gui/common/QtSettings.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/RootView.h"
#include "gui/shell/SingleWindows.h"
#include "gui/state/AppState.h"
#include "support/SandboxProcess.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/ApplicationStandIns.h"
#include "support/gui/EventWaits.h"
#include "support/gui/PatientTimings.h"

namespace postwick::app {
namespace {

using namespace std::chrono_literals;

// The sign-in screen is filled with the same credentials that ApplicationStandIns defines, so the
// typed values and the checked keychain entries match.
constexpr const char* staffUser = test::ApplicationStandIns::staffUser;
constexpr const char* staffPassword = test::ApplicationStandIns::staffPassword;

// Each test builds a CompositionRoot over a temporary folder. Its environment variables are set in
// SetUp, and its root is destroyed in TearDown while the folder and the variables still exist.
class EndToEndTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("POSTWICK_REAL_KEYRING") == nullptr) {
            GTEST_SKIP() << "needs a keyring of its own: run through with-keyring.sh";
        }
        // Settings and data of this run only (before the first QSettings of the process).
        for (const auto& [name, value] :
             {std::pair{"POSTWICK_CONFIG", m_standIns.configFile}, std::pair{"XDG_DATA_HOME", m_dir / "data"},
              std::pair{"XDG_CONFIG_HOME", m_dir / "config"}}) {
            // The ScopedEnvironment objects are held through unique_ptr so that they stay at fixed
            // addresses as the vector grows. They live as long as the fixture, beyond the root.
            m_env.push_back(std::make_unique<test::ScopedEnvironment>(name, value.c_str()));
        }
    }

    // The root is destroyed here, before the members that it uses through the environment and the
    // folder are destroyed.
    void TearDown() override { m_root.reset(); }

    void startApplication()
    {
        CompositionRoot::Options options;
        options.portalProbeConnectTo = {m_standIns.probeConnectTo()};
        // Destroying and rebuilding through this method gives the restart test a fresh root over
        // the same folder, settings and keychain.
        m_root = std::make_unique<CompositionRoot>(m_dir.path(), options);
        // The product's limits (a 5 s probe) are for a desk; a sanitizer build on a busy machine
        // takes longer over the portal's TLS handshake and pages.
        m_root->state().setTimings(test::patientTimings());
        // The timings are set before start(), so the first probe and the first sign-in already use
        // them.
        m_root->start();
    }

    [[nodiscard]] gui::state::AppState& state() const { return m_root->state(); }
    // The root view replaces its content on sign-in and sign-out, so callers must fetch it again
    // instead of holding on to an old pointer.
    [[nodiscard]] QWidget* content() const { return m_root->window().rootView().content(); }
    template <typename T>
    [[nodiscard]] T* find(const char* name) const
    {
        // Searches the main window's children by objectName and returns nullptr when that widget
        // does not exist yet.
        return m_root->window().findChild<T*>(QString::fromLatin1(name));
    }

    void signInThroughTheScreen(bool remember)
    {
        // The login view may not be built yet, so the test waits for its password field first. The
        // email field is cleared because a remembered user may already fill it.
        ASSERT_TRUE(test::waitForEvent([&] { return find<QLineEdit>("passwordLineEdit") != nullptr; }));
        auto* email = find<QLineEdit>("emailLineEdit");
        email->clear();
        QTest::keyClicks(email, QString::fromLatin1(staffUser));
        QTest::keyClicks(find<QLineEdit>("passwordLineEdit"), QString::fromLatin1(staffPassword));
        find<QCheckBox>("rememberCheckBox")->setChecked(remember);
        QTest::mouseClick(find<QPushButton>("signInPushButton"), Qt::LeftButton);
        // On failure, the assertion message prints the login error that the state recorded.
        ASSERT_TRUE(test::waitForSignIn([&] { return state().flow() == gui::state::AppFlow::Main; }))
            << state().loginError().value_or(QString()).toStdString();
    }

    // Stores test transactions in the carrier stand-in; their ids.
    [[nodiscard]] std::vector<std::string> storeTestTransactions(int count)
    {
        platform::HttpRequest request;
        request.method = "POST";
        request.url = m_sandbox.origin("carrier-api") + "/__control/transactions";
        request.headers = {{"Content-Type", "application/json"}};
        // The body is an array of count objects; for example, 2 gives
        // [{"test":true},{"test":true}]. The reply is read as an array whose items each carry an
        // object_id.
        request.body = nlohmann::json(std::vector<nlohmann::json>(count, {{"test", true}})).dump();
        const auto stored = nlohmann::json::parse(m_transport.send(request).body);
        std::vector<std::string> ids;
        for (const auto& transaction : stored) {
            ids.push_back(transaction.at("object_id").get<std::string>());
        }
        return ids;
    }

    // The bytes of the last document the application fetched from the stand-in, fetched again.
    [[nodiscard]] std::string lastDocumentFromTheStandIn()
    {
        platform::HttpRequest request;
        request.url = m_sandbox.origin("carrier-api") + "/__control/requests";
        std::string path;
        // Each request that the carrier sandbox logged is checked in order, so path ends up as the
        // last one under /documents/.
        for (const auto& seen : nlohmann::json::parse(m_transport.send(request).body)) {
            if (seen.value("path", "").starts_with("/documents/")) {
                path = seen.value("path", "");
            }
        }
        request.url = m_sandbox.origin("carrier-api") + path;
        return m_transport.send(request).body;
    }

    [[nodiscard]] std::optional<std::string> saved(const char* account) const
    {
        // Reads the keychain account directly, which gives an empty optional when nothing is
        // stored.
        return state().keychain().get(account);
    }

    test::TemporaryDirectory m_dir;
    test::ApplicationStandIns m_standIns{m_dir.path()};
    // m_standIns is built from m_dir and m_sandbox refers into it, so these members depend on
    // being declared in this order.
    test::SandboxProcess& m_sandbox = m_standIns.sandbox;
    std::vector<std::unique_ptr<test::ScopedEnvironment>> m_env;
    platform::CurlHttpTransport m_transport;
    std::unique_ptr<CompositionRoot> m_root;
};

TEST_F(EndToEndTest, StartSignInKeysSignOutAndRestart)
{
    // "endicia" is stored before start; the check after start expects the value to have become
    // "quillon".
    gui::QtSettings().setValue("addressbook.mode", std::string("endicia"));
    startApplication();
    auto& window = m_root->window();
    EXPECT_EQ(gui::QtSettings().stringValue("addressbook.mode"), std::optional<std::string>("quillon"));
    const QRect screen = window.screen()->availableGeometry();
    // The window's size and centre below depend on the screen being 1920×1080, so that is asserted
    // first.
    ASSERT_EQ(screen.size(), QSize(1920, 1080));
    EXPECT_EQ(window.size(), QSize(1550, 1020));
    EXPECT_EQ(window.geometry().center(), screen.center());
    EXPECT_EQ(content()->objectName(), QStringLiteral("loginView"));

    signInThroughTheScreen(true);
    // The header buttons are placed by layout, so the test waits until the settings button has a
    // positive x before it reads any positions.
    ASSERT_TRUE(test::waitForEvent([&] {
        auto* settings = find<gui::brand::HeaderButton>("settingsTabHeaderButton");
        return settings != nullptr && settings->mapTo(content(), QPoint()).x() > 0;
    }));
    std::vector<std::pair<int, QString>> items;
    for (auto* button : content()->findChildren<gui::brand::HeaderButton*>()) {
        items.emplace_back(button->mapTo(content(), QPoint()).x(), button->text());
    }
    // Pairs sort by x first, which turns the buttons into their order from left to right.
    std::sort(items.begin(), items.end());
    std::vector<QString> titles;
    for (const auto& item : items) {
        titles.push_back(item.second);
    }
    EXPECT_EQ(titles,
              (std::vector<QString>{"New Label", "My Mailing Log", "Master Log", "SCAN Form", "Settings", "Sign Out"}));
    // The credentials are saved after the flow reaches Main, so the test waits for the password
    // before it checks both entries.
    ASSERT_TRUE(test::waitForEvent([&] { return saved("quillon.password").has_value(); }));
    EXPECT_EQ(saved("quillon.username"), std::optional<std::string>(staffUser));
    EXPECT_EQ(saved("quillon.password"), std::optional<std::string>(staffPassword));

    // A test key and two of today's test labels: SCAN Form stores the stand-in's PDF and
    // opens its window.
    state().keys().set("shippo_test_e2e", "Desk test");
    // Setting a test key changes the key mode later, not during set(), so the test waits for the
    // mode to change.
    ASSERT_TRUE(test::waitForEvent([&] { return state().keyMode() == gui::state::KeyMode::Test; }));
    for (const std::string& id : storeTestTransactions(2)) {
        stores::ShipmentRecord record;
        record.createdAt = std::chrono::system_clock::now();
        record.transactionID = id;
        record.testMode = true;
        record.service = "Ground Advantage";
        // Two records dated now, with ids that the carrier sandbox stored, give the SCAN Form
        // button labels to include.
        state().log().insert(record, true);
    }
    auto* scanForm = find<gui::brand::HeaderButton>("scanFormHeaderButton");
    ASSERT_TRUE(test::waitForEvent([&] { return scanForm->isEnabled(); }));
    QTest::mouseClick(scanForm, Qt::LeftButton);
    // A 60 s limit is used because the form makes a round trip to the carrier sandbox.
    ASSERT_TRUE(QTest::qWaitFor([&] { return state().scanFormPDF().has_value(); }, 60000))
        << state().scanFormStatus().toStdString();
    EXPECT_EQ(state().scanFormStatus(),
              QStringLiteral("SCAN form ready: 2 labels — hand one printed copy to the carrier."));
    // The PDF in the state must match, byte for byte, the last document the application fetched.
    EXPECT_EQ(state().scanFormPDF()->toStdString(), lastDocumentFromTheStandIn());
    ASSERT_TRUE(test::waitForEvent([&] { return m_root->windows().window(QStringLiteral("scanform")) != nullptr; }));
    EXPECT_TRUE(m_root->windows().window(QStringLiteral("scanform"))->isVisible());

    // A live key: no "TEST MODE", the red LIVE banner.
    state().keys().set("shippo_live_e2e", "Live Mode");
    // The active key is chosen by its name, which makes the live key added above the active one.
    state().settings().setValue(std::string(shipping::ShippoKeys::activeKeyNameKey), std::string("Live Mode"));
    ASSERT_TRUE(test::waitForEvent([&] { return state().keyMode() == gui::state::KeyMode::Live; }));
    EXPECT_FALSE(find<QLabel>("subtitleLabel")->isVisible());
    EXPECT_EQ(find<QLabel>("keyBannerLabel")->text(),
              QStringLiteral("Shippo LIVE (Live Mode) — labels cost real money"));

    // The QPointer becomes null once sign-out deletes the first page. The extra line edit marks
    // that page, so a page reused later would show it.
    QPointer<QWidget> firstContent = content();
    (new QLineEdit(firstContent))->setObjectName(QStringLiteral("typedIntoAPageLineEdit"));
    QTest::mouseClick(find<gui::brand::HeaderButton>("signOutHeaderButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitForEvent([&] { return firstContent.isNull(); }));
    EXPECT_EQ(content()->objectName(), QStringLiteral("loginView"));
    EXPECT_EQ(find<QLineEdit>("passwordLineEdit")->text(), QString());
    // Sign-out clears the saved password, the username and the remember flag. Removing the
    // password from the keychain happens later, so the test waits for it.
    ASSERT_TRUE(test::waitForEvent([&] { return !saved("quillon.password"); }));
    EXPECT_EQ(saved("quillon.username"), std::nullopt);
    EXPECT_EQ(gui::QtSettings().boolValue("quillon.remember"), false);
    // No automatic sign-in after Sign Out; the next sign-in builds fresh pages.
    QTest::qWait(0);
    EXPECT_EQ(state().flow(), gui::state::AppFlow::Login);
    signInThroughTheScreen(true);
    ASSERT_TRUE(test::waitForEvent([&] { return content() && content()->objectName() == "contentView"; }));
    // The marker is gone, so the pages after the second sign-in are new ones.
    EXPECT_EQ(find<QLineEdit>("typedIntoAPageLineEdit"), nullptr);
    ASSERT_TRUE(test::waitForEvent([&] { return saved("quillon.password").has_value(); }));

    // A restart with the saved credentials signs in once by itself.
    m_root.reset();
    startApplication();
    ASSERT_TRUE(test::waitForSignIn([&] { return state().flow() == gui::state::AppFlow::Main; }));
    EXPECT_EQ(state().signedInUser(), QString::fromLatin1(staffUser));

    // Sign Out ends the portal session too: the portal's dashboard asks to sign in.
    ASSERT_TRUE(test::waitForEvent([&] { return find<gui::brand::HeaderButton>("signOutHeaderButton") != nullptr; }));
    QTest::mouseClick(find<gui::brand::HeaderButton>("signOutHeaderButton"), Qt::LeftButton);
    ASSERT_TRUE(test::waitForEvent([&] { return content() && content()->objectName() == "loginView"; }));
    auto& auth = state().auth();
    // The dashboard URL uses the login URL's scheme and host and replaces only the path.
    QUrl dashboard = auth.loginUrl();
    dashboard.setPath(QStringLiteral("/staff/dashboard.php"));
    auth.webView().load(dashboard);
    bool formShown = false;
    // The coroutine stores in formShown whether the page's password field appears within
    // test::pageWaitLimit.
    auto wait = [&]() -> QCoro::Task<> {
        formShown = co_await auth.waitFor(QStringLiteral("!!document.querySelector('input[type=password]')"),
                                          test::pageWaitLimit, 300ms);
    };
    auto task = wait();
    // qWaitFor spins the event loop so the coroutine can progress, for up to twice the page limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return task.isReady(); }, static_cast<int>(2 * test::pageWaitLimit.count())));
    EXPECT_TRUE(formShown);
    // Because the URL stays at the login page, the portal has sent the browser back to sign in.
    EXPECT_EQ(auth.currentUrl(), auth.loginUrl().toString());

    // Teardown after page loads warns about nothing.
    static std::vector<QString> warnings;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& message) {
            if (type != QtDebugMsg && type != QtInfoMsg) {
                warnings.push_back(message);
            }
        });
    m_root.reset();
    // The previous handler is restored right after teardown, so only messages from destroying the
    // root are collected.
    qInstallMessageHandler(previous);
    EXPECT_EQ(warnings, std::vector<QString>{});
}

} // namespace
} // namespace postwick::app
