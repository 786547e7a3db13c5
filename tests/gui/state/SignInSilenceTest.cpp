// Sign-in pages that stop answering for good (a script of their own that never lets go): the
// sign-in ends at its limit with its message, and the next one goes through without a restart.
// Against the portal stand-in's misbehaving pages over HTTPS.
#include <chrono>
#include <string>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/common/NullUpdater.h"
#include "gui/shell/RootView.h"
#include "support/gui/AppStateFixture.h"
#include "support/gui/PatientTimings.h"

// Readable failures: gtest finds the printer next to QString.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace postwick::gui::state::testing {
namespace {

using namespace std::chrono_literals;

class SignInSilenceTest : public AppStateFixture {
protected:
    SignInSilenceTest() { state->setTimings(roomy()); }

    // Generous for the good pages of a sanitizer build on a busy machine; a silent page uses
    // every second of its limit, so the tests shorten that one.
    [[nodiscard]] static state::AppState::Timings roomy() { return patientTimings(); }

    // Signs in and says how long it took.
    std::chrono::milliseconds timedSignIn(const QString& password, bool remember)
    {
        QElapsedTimer timer;
        timer.start();
        EXPECT_TRUE(signInAndWait(User, password, remember));
        return std::chrono::milliseconds(timer.elapsed());
    }

    void expectSignedInNow()
    {
        portalVariant("");
        ASSERT_TRUE(signInAndWait(User, Password, false));
        EXPECT_EQ(state->loginError(), std::nullopt);
        EXPECT_EQ(state->flow(), state::AppFlow::Main);
    }
};

TEST_F(SignInSilenceTest, SignIn_SubmitHandlerNeverReturns_MessageAtItsLimitSavedSignInKeptNextSignInWorks)
{
    // Saved from an earlier run: a page that never answered has not refused the password.
    keychain.set(User.toStdString(), "quillon.username");
    keychain.set(Password.toStdString(), "quillon.password");
    settings.setValue("quillon.remember", true);
    state::AppState::Timings timings = roomy();
    timings.signedInTimeout = 3s;
    state->setTimings(timings);
    portalVariant("stuck-on-submit");

    const auto took = timedSignIn(Password, true);
    EXPECT_EQ(
        state->loginError(),
        QStringLiteral("Quillon didn't answer — the sign-in got no reply within 3 seconds. Try again in a moment."));
    EXPECT_FALSE(state->loginBusy());
    EXPECT_EQ(state->flow(), state::AppFlow::Login);
    // Filling and the page after it had the signed-in page's limit; the whole sign-in its sum.
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, timings.reachTimeout + timings.loginPageTimeout + timings.signedInTimeout);
    // Nothing saved was taken away.
    EXPECT_EQ(secret("quillon.password"), Password.toStdString());
    EXPECT_EQ(settings.boolValue("quillon.remember"), true);
    EXPECT_EQ(errorEntries(), 0u);

    state->setTimings(roomy());
    expectSignedInNow();
}

TEST_F(SignInSilenceTest, SignIn_LoginPageStuckAfterLoading_SlowPageMessageNextSignInWorks)
{
    state::AppState::Timings timings = roomy();
    timings.loginPageTimeout = 3s;
    state->setTimings(timings);
    portalVariant("stuck");
    const auto took = timedSignIn(Password, false);
    EXPECT_EQ(state->loginError(), QStringLiteral("Quillon is responding slowly — the login page didn't load after "
                                                  "40 seconds. Try again in a moment."));
    EXPECT_LT(took, timings.reachTimeout + timings.loginPageTimeout + timings.signedInTimeout);

    state->setTimings(roomy());
    expectSignedInNow();
}

// What the clerk sees: the sign-in screen's error line and the main window's scan status,
// through the real screens. With POSTWICK_SCREENSHOT_DIR set, each is saved there as a PNG.
TEST_F(SignInSilenceTest, Screens_PortalSilentAtSignInAndLookUp_MessagesShown)
{
    NullUpdater updater;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new shell::RootView(*state, updater, {}));
    window.resize(1100, 760);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const auto shown = [&](const QString& text) {
        for (const QLabel* label : window.findChildren<QLabel*>()) {
            if (label->isVisible() && label->text() == text) {
                return true;
            }
        }
        return false;
    };
    const auto screenshot = [&](const char* name) {
        const QByteArray folder = qgetenv("POSTWICK_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QTest::qWait(200); // the last paint of the change
            EXPECT_TRUE(window.grab().save(QString::fromUtf8(folder) + "/" + QString::fromUtf8(name) + ".png"));
        }
    };

    state::AppState::Timings timings = roomy();
    timings.signedInTimeout = 3s;
    timings.invoicePageTimeout = 3s;
    state->setTimings(timings);
    portalVariant("stuck-on-submit");
    auto* email = window.findChild<QLineEdit*>(QStringLiteral("emailLineEdit"));
    auto* password = window.findChild<QLineEdit*>(QStringLiteral("passwordLineEdit"));
    ASSERT_TRUE(email != nullptr && password != nullptr);
    QTest::keyClicks(email, User);
    QTest::keyClicks(password, Password);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("signInPushButton")), Qt::LeftButton);
    const QString signInMessage =
        QStringLiteral("Quillon didn't answer — the sign-in got no reply within 3 seconds. Try again in a moment.");
    ASSERT_TRUE(waitForSignIn([&] { return shown(signInMessage); }))
        << state->loginError().value_or(QString()).toStdString();
    screenshot("portal-silent-sign-in");

    portalVariant("");
    timings.signedInTimeout = roomy().signedInTimeout;
    state->setTimings(timings);
    if (password->text().isEmpty()) {
        QTest::keyClicks(password, Password);
    }
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("signInPushButton")), Qt::LeftButton);
    ASSERT_TRUE(waitForSignIn([&] { return state->flow() == state::AppFlow::Main; }))
        << state->loginError().value_or(QString()).toStdString();
    state->handleInvoiceScan(QStringLiteral("99999"));
    const QString lookUpMessage = QStringLiteral(
        "Quillon is responding slowly — invoice 99999 didn't load after 3 seconds. Try again in a moment.");
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return shown(lookUpMessage); }, static_cast<int>(test::lookUpWaitLimit().count())))
        << state->scanStatus().toStdString();
    // The error log's own warning goes to the prompter; the window shows the status.
    screenshot("portal-silent-look-up");
}

} // namespace
} // namespace postwick::gui::state::testing
