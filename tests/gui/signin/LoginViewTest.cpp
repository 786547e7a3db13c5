/*
 * Tests the sign-in view over a test::ShellServices state whose keychain and settings each test
 * fills as needed. The fixture's zero reach timeout makes every sign-in fail quickly with a login
 * error, so a test detects an attempt by waiting for that error. The tests cover when Return signs
 * in, what is kept after a view is destroyed, the single automatic sign-in from saved credentials,
 * and no attempt when the password is missing.
 */
#include "gui/signin/LoginView.h"

#include <string>

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include "support/gui/EventWaits.h"
#include "support/gui/ShellServices.h"

namespace postwick::gui::signin {
namespace {

// The state's sign-in never leaves the machine here: a reachability limit of zero reports
// the portal unreachable at once.
class LoginViewTest : public ::testing::Test {
protected:
    LoginViewTest()
    {
        state::AppState::Timings timings;
        timings.reachTimeout = std::chrono::milliseconds(0);
        m_services.state->setTimings(timings);
    }

    // The view is shown at once so visibility checks hold. Returning a unique_ptr lets a test end
    // one view's life inside a scope and build another.
    [[nodiscard]] std::unique_ptr<LoginView> makeView() const
    {
        auto view = std::make_unique<LoginView>(*m_services.state);
        view->show();
        return view;
    }
    template <typename T>
    [[nodiscard]] static T* child(const LoginView& view, const char* name)
    {
        return view.findChild<T*>(QString::fromLatin1(name));
    }
    // Stores the username, password and remember flag. A later test leaves out the password and
    // expects no automatic attempt.
    void saveCredentials()
    {
        m_services.keychain.set("clerk@northvale.example", "quillon.username");
        m_services.keychain.set("saved secret", "quillon.password");
        m_services.settings.setValue("quillon.remember", true);
    }

    test::ShellServices m_services;
};

TEST_F(LoginViewTest, SignInNeedsBothFields_ReturnDoesNothingUntilThen)
{
    const auto view = makeView();
    auto* button = child<QPushButton>(*view, "signInPushButton");
    auto* password = child<QLineEdit>(*view, "passwordLineEdit");
    // With a password but an empty email, the button stays disabled, and Return neither starts a
    // sign-in nor sets an error.
    EXPECT_FALSE(button->isEnabled());
    QTest::keyClicks(password, QStringLiteral("secret"));
    QTest::keyClick(password, Qt::Key_Return);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(m_services.state->loginBusy());
    EXPECT_EQ(m_services.state->loginError(), std::nullopt);

    // Spaces count as text; Return signs in once the button would.
    QTest::keyClicks(child<QLineEdit>(*view, "emailLineEdit"), QStringLiteral(" "));
    EXPECT_TRUE(button->isEnabled());
    QTest::keyClick(password, Qt::Key_Return);
    // The error arrives through later events, hence the wait. Its presence shows that Return
    // started a sign-in.
    ASSERT_TRUE(test::waitForEvent([&] { return m_services.state->loginError().has_value(); }));
    auto* error = child<QLabel>(*view, "errorLabel");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), m_services.state->loginError().value());
    // Plain text format keeps any markup in the error message from being rendered.
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
}

TEST_F(LoginViewTest, AccountAndRememberAreKeptThePasswordIsNot)
{
    {
        // This view is destroyed at the end of the block with its fields typed. The next view must
        // restore the email and the remember box, but not the password.
        const auto view = makeView();
        QTest::keyClicks(child<QLineEdit>(*view, "emailLineEdit"), QStringLiteral("clerk"));
        QTest::keyClicks(child<QLineEdit>(*view, "passwordLineEdit"), QStringLiteral("secret"));
        child<QCheckBox>(*view, "rememberCheckBox")->setChecked(true);
    }
    EXPECT_EQ(m_services.settings.boolValue("quillon.remember"), true);
    const auto again = makeView();
    EXPECT_EQ(child<QLineEdit>(*again, "emailLineEdit")->text(), QStringLiteral("clerk"));
    EXPECT_EQ(child<QLineEdit>(*again, "passwordLineEdit")->text(), QString());
    EXPECT_TRUE(child<QCheckBox>(*again, "rememberCheckBox")->isChecked());
}

TEST_F(LoginViewTest, SavedCredentials_FilledAndOneAutomaticSignInWhenBuilt)
{
    saveCredentials();
    const auto view = makeView();
    // The automatic attempt is marked tried and then fails with a login error, like any sign-in in
    // this fixture.
    ASSERT_TRUE(test::waitForEvent([&] { return m_services.state->autoLoginTried(); }));
    EXPECT_EQ(child<QLineEdit>(*view, "emailLineEdit")->text(), QStringLiteral("clerk@northvale.example"));
    EXPECT_EQ(child<QLineEdit>(*view, "passwordLineEdit")->text(), QStringLiteral("saved secret"));
    ASSERT_TRUE(test::waitForEvent([&] { return m_services.state->loginError().has_value(); }));

    // Showing the screen again (a restore) neither refills nor signs in again.
    child<QLineEdit>(*view, "passwordLineEdit")->clear();
    view->hide();
    view->show();
    // A zero-length wait lets any work queued by the show run, so an empty password afterwards
    // means nothing refilled the field.
    QTest::qWait(0);
    EXPECT_EQ(child<QLineEdit>(*view, "passwordLineEdit")->text(), QString());
}

TEST_F(LoginViewTest, RememberOnWithoutSavedPassword_NothingFilledNoAttempt)
{
    m_services.settings.setValue("quillon.remember", true);
    m_services.keychain.set("clerk@northvale.example", "quillon.username");
    const auto view = makeView();
    // Let the saved-credentials check finish: its Keychain read, then its resumption.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    // Without a saved password, even the saved email is not filled, and no attempt is made or
    // marked.
    EXPECT_EQ(child<QLineEdit>(*view, "emailLineEdit")->text(), QString());
    EXPECT_FALSE(m_services.state->autoLoginTried());
    EXPECT_FALSE(m_services.state->loginBusy());
}

} // namespace
} // namespace postwick::gui::signin
