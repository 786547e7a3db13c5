// The sign-in screen as the root view puts it up, over the portal stand-in: keys typed on the
// window (QTest's QWindow overloads, as the window system delivers them), the stored
// "Remember me" setting, the card's light appearance and an invoice scan at the sign-in screen.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPaintEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>
#include <QWidget>

#include "gui/brand/HeaderButton.h"
#include "gui/common/NullUpdater.h"
#include "gui/shell/AppDelegate.h"
#include "gui/shell/RootView.h"
#include "gui/signin/LoginView.h"
#include "support/gui/AppStateFixture.h"
#include "support/gui/ClockKeyStamps.h"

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
    // The keys carry the fake clock's time, as they carry the window system's in the program.
    test::ClockKeyStamps keyStamps{clock};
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

// What the clerk reads on the card: each row's colours as drawn.
struct CardLook {
    QColor emailBackground;
    QColor passwordBackground;
    QColor fieldText;
    QColor rememberText;
    QColor explanationText;
    QColor buttonFace;
    QColor cardBackground;

    bool operator==(const CardLook&) const = default;
};

std::ostream& operator<<(std::ostream& out, const CardLook& look)
{
    for (const QColor& colour : {look.emailBackground, look.passwordBackground, look.fieldText, look.rememberText,
                                 look.explanationText, look.buttonFace, look.cardBackground}) {
        out << colour.name(QColor::HexArgb).toStdString() << ' ';
    }
    return out;
}

// The colour of a widget's pixel a few points inside its right edge, halfway down: no text there.
QColor pixelNearRightEdge(QWidget* widget)
{
    const QImage image = widget->grab().toImage();
    const qreal scale = image.devicePixelRatio();
    return image.pixelColor(static_cast<int>((widget->width() - 8) * scale),
                            static_cast<int>(widget->height() / 2 * scale));
}

// The card's looks and a scan at the sign-in screen; the application's palette and style are
// put back afterwards.
class SignInCardTest : public SignInScreenTest {
protected:
    SignInCardTest()
        : m_applicationPalette(QApplication::palette())
        , m_applicationStyle(QApplication::style()->name())
    {
        // The portal waits poll often: each poll of the page counts, not the fake clock's time.
        state->setTimings(patientTimings());
    }
    ~SignInCardTest() override
    {
        QApplication::setStyle(m_applicationStyle);
        QApplication::setPalette(m_applicationPalette);
    }

    template <typename T>
    [[nodiscard]] T* child(const char* name) const
    {
        return window.findChild<T*>(QString::fromLatin1(name));
    }
    [[nodiscard]] CardLook look() const
    {
        auto* email = field("emailLineEdit");
        return {pixelNearRightEdge(email),
                pixelNearRightEdge(field("passwordLineEdit")),
                email->palette().color(QPalette::Text),
                child<QCheckBox>("rememberCheckBox")->palette().color(QPalette::WindowText),
                child<QLabel>("explanationLabel")->palette().color(QPalette::WindowText),
                pixelNearRightEdge(child<QPushButton>("signInPushButton")),
                pixelNearRightEdge(child<QLabel>("titleLabel"))};
    }
    void signOutThroughTheHeader()
    {
        brand::HeaderButton* signOut = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            signOut = child<brand::HeaderButton>("signOutHeaderButton");
            return signOut != nullptr && signOut->isVisible();
        }));
        QTest::mouseClick(signOut, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return signInScreenShown(); }));
    }
    // Keys as the window system delivers them, `gap` after the one before, after a pause.
    void typeAt(const QString& text, std::chrono::milliseconds gap)
    {
        clock.advance(2s);
        keys(text, gap);
    }
    // The same, going on from the key before.
    void keys(const QString& text, std::chrono::milliseconds gap)
    {
        for (const QChar c : text) {
            QTest::keyClick(window.windowHandle(), c.toLatin1());
            clock.advance(gap);
        }
    }

private:
    QPalette m_applicationPalette;
    QString m_applicationStyle;
};

TEST_F(SignInCardTest, Card_LightAtLaunchAndAfterSignOut)
{
    showRoot();
    ASSERT_TRUE(waitUntil([&] { return signInScreenShown(); }));
    // The dark appearance comes on once the main window is up, as at every launch.
    shell::AppDelegate delegate(*qobject_cast<QApplication*>(QCoreApplication::instance()), settings);
    delegate.didFinishLaunching(window);
    const CardLook atLaunch = look();
    for (const QColor& background : {atLaunch.emailBackground, atLaunch.passwordBackground, atLaunch.cardBackground}) {
        EXPECT_GT(background.lightness(), 230) << atLaunch;
    }
    for (const QColor& text : {atLaunch.fieldText, atLaunch.rememberText}) {
        EXPECT_LT(text.lightness(), 80) << atLaunch;
    }
    EXPECT_GT(atLaunch.buttonFace.lightness(), 150) << atLaunch;

    ASSERT_TRUE(signInAndWait(User, Password, false) && state->flow() == AppFlow::Main)
        << state->loginError().value_or(QString()).toStdString();
    signOutThroughTheHeader();
    EXPECT_EQ(look(), atLaunch);
}

// The card's soft shadow is drawn once, not made again from the whole card whenever something
// on it changes: a key typed repaints its field, not the card. The shadow still falls around it.
TEST_F(SignInCardTest, KeyTyped_RepaintsItsFieldNotTheWholeCard_TheShadowStays)
{
    showRoot();
    ASSERT_TRUE(QTest::qWaitFor([&] { return signInScreenShown(); }));
    auto* card = child<QWidget>("cardWidget");
    auto* email = field("emailLineEdit");
    // Both fields filled before and after the key: the button stays as it is.
    email->setText(QStringLiteral("ann"));
    field("passwordLineEdit")->setText(QStringLiteral("secret"));
    email->setFocus();
    window.repaint();

    struct PaintSpy final : QObject {
        std::vector<QRect> painted;
        bool eventFilter(QObject* /*watched*/, QEvent* event) override
        {
            if (event->type() == QEvent::Paint) {
                painted.push_back(static_cast<QPaintEvent*>(event)->rect());
            }
            return false;
        }
    } spy;
    card->installEventFilter(&spy);
    type(QStringLiteral("x"));
    ASSERT_EQ(email->text(), QStringLiteral("annx"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !spy.painted.empty(); }));
    card->removeEventFilter(&spy);
    const QRect fieldOnCard(email->mapTo(card, QPoint(0, 0)), email->size());
    for (const QRect& painted : spy.painted) {
        EXPECT_TRUE(fieldOnCard.contains(painted))
            << "painted " << painted.x() << "," << painted.y() << " " << painted.width() << "x" << painted.height();
    }

    // Just beside the card the background is darker than farther out.
    auto* view = window.findChild<QWidget*>(QStringLiteral("loginView"));
    const QImage screen = view->grab().toImage();
    const qreal ratio = screen.devicePixelRatio();
    const QPoint edge = card->mapTo(view, QPoint(0, card->height() / 2));
    const auto lightness = [&](int x) {
        return screen.pixelColor(static_cast<int>(x * ratio), static_cast<int>(edge.y() * ratio)).lightness();
    };
    EXPECT_LT(lightness(edge.x() - 2), lightness(edge.x() - 40));
}

// Both fields filled, as after a Sign Out with part of the password typed: a Return let
// through would send the sign-in. A scan ends by its Return or, without one, by the pause
// after the link. A window that stalls mid-scan lets the finish timer run out before the rest
// of the scan's keys, which were typed at the scanner's pace all the same.
TEST_F(SignInCardTest, ScanInASignInField_WithOrWithoutReturn_TakenBackNoSignInSent)
{
    showRoot();
    ASSERT_TRUE(waitUntil([&] { return signInScreenShown(); }));
    type(User);
    field("passwordLineEdit")->setFocus();
    type(Password);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    ASSERT_TRUE(waitForSignIn([&] { return state->flow() == AppFlow::Main; }))
        << state->loginError().value_or(QString()).toStdString();
    // The screen is built again.
    signOutThroughTheHeader();
    auto* email = field("emailLineEdit");
    auto* password = field("passwordLineEdit");
    auto* note = child<QLabel>("scanNoteLabel");
    ASSERT_NE(note, nullptr);
    ASSERT_EQ(email->text(), User);
    ASSERT_TRUE(password->hasFocus());
    EXPECT_FALSE(note->isVisible());
    const QString typedPart = Password.left(4);
    typeAt(typedPart, 300ms);
    ASSERT_EQ(password->text(), typedPart);
    QSignalSpy signIns(state, &AppState::loginBusyChanged);

    struct Case {
        const char* name;
        QLineEdit* field;
        const char* scanned;
        bool withReturn;
        // The window stalls after this many of the scan's keys until the finish timer has run out.
        int stalledAfter = 0;
    };
    const char* link = "https://nv.example/i12345";
    // The link is whole at its first digit.
    const int linkWhole = 21;
    for (const Case& c :
         {Case{"link into the e-mail", email, link, true}, Case{"number into the e-mail", email, "i1234567890", true},
          Case{"link into the e-mail, no Return", email, link, false},
          Case{"link into the password", password, link, true},
          Case{"number into the password", password, "i1234567890", true},
          Case{"link into the password, no Return", password, link, false},
          Case{"stalled in the password, no Return", password, link, false, linkWhole},
          Case{"stalled in the password", password, link, true, linkWhole},
          Case{"stalled in the e-mail", email, link, true, linkWhole}}) {
        SCOPED_TRACE(c.name);
        c.field->setFocus();
        ASSERT_TRUE(waitUntil([&] { return c.field->hasFocus(); }));
        const QString scanned = QString::fromLatin1(c.scanned);
        typeAt(scanned.left(1), 8ms);
        // The keys that reached the field put away the last scan's note.
        EXPECT_FALSE(note->isVisible());
        if (c.stalledAfter > 0) {
            keys(scanned.mid(1, c.stalledAfter - 1), 8ms);
            ASSERT_TRUE(waitUntil([&] { return note->isVisible(); }));
            keys(scanned.mid(c.stalledAfter), 8ms);
        }
        else {
            keys(scanned.mid(1), 8ms);
        }
        if (c.withReturn) {
            QTest::keyClick(window.windowHandle(), Qt::Key_Return);
        }
        EXPECT_TRUE(waitUntil([&] { return note->isVisible(); }));
        EXPECT_EQ(note->text(), "Sign in first, then scan the invoice.");
        EXPECT_EQ(note->textFormat(), Qt::PlainText);
        EXPECT_EQ(email->text(), User);
        EXPECT_EQ(password->text(), typedPart);
        EXPECT_EQ(settings.stringValue(signin::LoginView::emailKey), User.toStdString());
        EXPECT_EQ(signIns.count(), 0);
        EXPECT_EQ(state->flow(), AppFlow::Login);
    }

    // The rest of the password, typed by hand, signs in with what the fields held before.
    password->setFocus();
    typeAt(Password.mid(typedPart.size()), 200ms);
    EXPECT_FALSE(note->isVisible());
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(state->loginBusy());
    EXPECT_TRUE(waitForSignIn([&] { return state->flow() == AppFlow::Main; }))
        << state->loginError().value_or(QString()).toStdString();
}

// A password manager types as fast as the scanner does: only the text tells them apart.
TEST_F(SignInCardTest, PasswordTypedAsFastAsAScan_SignsIn_AnInvoiceLinkAsFastDoesNot)
{
    settings.setValue(signin::LoginView::emailKey, User.toStdString());
    showRoot();
    ASSERT_TRUE(waitUntil([&] { return signInScreenShown(); }));
    auto* password = field("passwordLineEdit");
    auto* note = child<QLabel>("scanNoteLabel");
    ASSERT_TRUE(password->hasFocus());

    typeAt(QStringLiteral("https://nv.example/i12345"), 10ms);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_FALSE(state->loginBusy());
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(password->text(), QString());

    typeAt(Password, 10ms);
    QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    EXPECT_TRUE(state->loginBusy());
    EXPECT_FALSE(note->isVisible());
    EXPECT_TRUE(waitForSignIn([&] { return state->flow() == AppFlow::Main; }))
        << state->loginError().value_or(QString()).toStdString();
}

} // namespace
} // namespace postwick::gui::state::testing
