// The sign-in screen as the root view puts it up: keys typed on the window (QTest's QWindow
// overloads, as the window system delivers them) reach a field without a click first.
#include <QLineEdit>
#include <QTest>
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

class SignInFocusTest : public AppStateFixture {
protected:
    SignInFocusTest()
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

TEST_F(SignInFocusTest, TypingOnTheWindow_LandsInTheEmail_AfterSignOutInTheFirstEmptyField)
{
    ASSERT_TRUE(QTest::qWaitFor([&] { return signInScreenShown(); }));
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
        ASSERT_TRUE(QTest::qWaitFor([&] {
            signOut = window.findChild<brand::HeaderButton*>(QStringLiteral("signOutHeaderButton"));
            return signOut != nullptr && signOut->isVisible();
        }));
        if (c.forgetEmail) {
            settings.setValue(signin::LoginView::emailKey, std::string());
        }
        QTest::mouseClick(signOut, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return signInScreenShown(); }));
        type(QStringLiteral("pw"));
        EXPECT_EQ(field(c.typedInto)->text(), "pw");
    }
}

} // namespace
} // namespace postwick::gui::state::testing
