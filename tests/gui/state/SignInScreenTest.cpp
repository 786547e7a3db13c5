// The sign-in screen as the root view puts it up, over the portal stand-in: keys typed on the
// window (QTest's QWindow overloads, as the window system delivers them) and the stored
// "Remember me" setting.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/brand/HeaderButton.h"
#include "gui/common/NullUpdater.h"
#include "gui/shell/RootView.h"
#include "gui/signin/LoginView.h"
#include "support/gui/AppStateFixture.h"

namespace postwick::gui::state::testing {
namespace {

using namespace std::chrono_literals;

class SignInScreenTest : public AppStateFixture {
protected:
    void showRoot()
    {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new shell::RootView(*state, updater, {}));
        window.resize(900, 700);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // At a person's pace: a burst of keys is the invoice scanner's.
    void type(const QString& text)
    {
        for (const QChar c : text) {
            clock.advance(1s);
            QTest::keyClick(window.windowHandle(), c.toLatin1());
        }
    }
    [[nodiscard]] QLineEdit* field(const char* name) const
    {
        return window.findChild<QLineEdit*>(QString::fromLatin1(name));
    }
    // The sign-in screen is up again (its password field starts empty).
    [[nodiscard]] bool signInScreenShown() const
    {
        auto* password = field("passwordLineEdit");
        return password != nullptr && password->isVisible() && password->text().isEmpty() &&
               QApplication::focusWidget() != nullptr;
    }

    NullUpdater updater;
    QWidget window;
};

TEST_F(SignInScreenTest, TypingOnTheWindow_LandsInTheEmail_AfterSignOutInTheFirstEmptyField)
{
    showRoot();
    ASSERT_TRUE(waitUntil([&] { return signInScreenShown(); }));
    type(QStringLiteral("clerk"));
    EXPECT_EQ(field("emailLineEdit")->text(), "clerk");

    struct Case {
        const char* name;
        bool forgetEmail;
        const char* typedInto;
    };
    for (const Case& c : {Case{"e-mail kept", false, "passwordLineEdit"}, Case{"e-mail gone", true, "emailLineEdit"}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(signInAndWait(User, Password, false) && state->flow() == AppFlow::Main);
        brand::HeaderButton* signOut = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            signOut = window.findChild<brand::HeaderButton*>(QStringLiteral("signOutHeaderButton"));
            return signOut != nullptr && signOut->isVisible();
        }));
        if (c.forgetEmail) {
            settings.setValue(signin::LoginView::emailKey, std::string());
        }
        QTest::mouseClick(signOut, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return signInScreenShown(); }));
        type(QStringLiteral("pw"));
        EXPECT_EQ(field(c.typedInto)->text(), "pw");
    }
}

TEST_F(SignInScreenTest, FailedAutomaticSignIn_UnticksRememberMe_NextSignInSavesNothing)
{
    keychain.set(User.toStdString(), "quillon.username");
    keychain.set("an old password", "quillon.password");
    settings.setValue(signin::LoginView::rememberKey, true);
    // The saved password is refused: only the signed-in limit ends the automatic attempt.
    state::AppState::Timings timings = patientTimings();
    timings.signedInTimeout = refusedSignInLimit;
    state->setTimings(timings);
    showRoot();
    ASSERT_TRUE(waitForSignIn([&] { return state->loginError().has_value(); }));
    ASSERT_TRUE(waitUntil([&] { return !secret("quillon.password"); }));
    // The clerk's own sign-in is meant to succeed, however long the portal takes.
    state->setTimings(patientTimings());
    auto* remember = window.findChild<QCheckBox*>(QStringLiteral("rememberCheckBox"));
    EXPECT_FALSE(remember->isChecked());

    auto* password = field("passwordLineEdit");
    password->clear();
    QTest::keyClicks(password, Password);
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("signInPushButton")), Qt::LeftButton);
    ASSERT_TRUE(waitForSignIn([&] { return state->flow() == AppFlow::Main; }));
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(secret("quillon.password"), std::nullopt);
    EXPECT_EQ(settings.boolValue(signin::LoginView::rememberKey), false);
}

} // namespace
} // namespace postwick::gui::state::testing
