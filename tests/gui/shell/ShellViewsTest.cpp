/*
 * Widget tests for the application shell. Each test builds its views on a test::ShellServices
 * bundle, whose AppState drives them, then changes that state or clicks the widgets and reads back
 * text, colour, visibility and geometry, finding children by object name. StatusStrip and
 * ContentView follow the state's key mode, scan status and tab. RootView asks an Updater for one
 * launch check and shows an update sheet. SingleWindows keeps one window per id, and AppDelegate
 * resizes, centres and restyles windows at launch. Pages, sheets and deletions arrive on later
 * event-loop turns, so many checks poll with QTest::qWaitFor.
 */
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QStackedWidget>
#include <QTest>

#include "gui/brand/HeaderButton.h"
#include "gui/common/ElidedLabel.h"
#include "gui/common/Page.h"
#include "gui/common/Theme.h"
#include "gui/common/Updater.h"
#include "gui/shell/AppDelegate.h"
#include "gui/shell/ContentView.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/QuitCoordinator.h"
#include "gui/shell/RootView.h"
#include "gui/shell/SingleWindows.h"
#include "gui/shell/StatusStrip.h"
#include "support/gui/EventWaits.h"
#include "support/gui/ShellServices.h"

namespace postwick::gui::shell {
namespace {

// The two keys differ only in their mode part. The tests below expect the TEST banner and subtitle
// after useKey with the first, and the LIVE banner with no subtitle after the second.
const std::string testToken = "shippo_test_0123456789";
const std::string liveToken = "shippo_live_0123456789";

// Reads the colour a widget paints its text in from its own palette. The tests compare it with
// Theme colours to see which state the strip shows.
QColor textColour(const QWidget* label)
{
    return label->palette().color(QPalette::WindowText);
}

// ---- Status strip ----

class StatusStripTest : public ::testing::Test {
protected:
    // Looks up a strip child by object name, as a QLabel unless another type such as ElidedLabel
    // or QWidget is given. findChild returns null on a name or type mismatch, and callers use the
    // result directly, so these names must match the strip's.
    template <typename T = QLabel>
    [[nodiscard]] T* child(const char* name) const
    {
        return m_strip.findChild<T*>(QString::fromLatin1(name));
    }
    [[nodiscard]] QString banner() const { return child("keyBannerLabel")->text(); }

    // Members are built in declaration order. The services exist before m_state binds to their
    // state, and the state exists before the strip is made from it; moving m_strip above them
    // would hand it a reference to an unbuilt state.
    test::ShellServices m_services;
    state::AppState& m_state = *m_services.state;
    StatusStrip m_strip{m_state};
};

TEST_F(StatusStripTest, NothingToReport_OnlyTheNoKeyBanner)
{
    // The fixed 1550-pixel width leaves spare room, so a banner x above 1000 can only come from a
    // flexible space pushing it to the right end.
    m_strip.resize(1550, 30);
    m_strip.show();
    EXPECT_EQ(banner(), QStringLiteral("No Shippo API key — add one in Settings"));
    EXPECT_EQ(textColour(child("keyBannerLabel")), Theme::orange());
    // With the state at its defaults, each of these children reports isVisible false even though
    // the strip itself is shown.
    for (const char* hidden : {"lastShipmentCaptionLabel", "lastShipmentElidedLabel", "scanStatusElidedLabel",
                               "scanFormStatusElidedLabel", "signedInUserLabel", "scanStatusIconLabel"}) {
        EXPECT_FALSE(child<QWidget>(hidden)->isVisible()) << hidden;
    }
    // After the flexible space, at the right-hand end.
    EXPECT_GT(child("keyBannerLabel")->x(), 1000);
}

// The strip is never shown here, and each check follows useKey with no wait. The banner's text and
// colour must therefore already be updated by the time useKey returns.
TEST_F(StatusStripTest, KeyBanner_FollowsTheActiveKey)
{
    m_services.useKey(liveToken, "Live Mode");
    EXPECT_EQ(banner(), QStringLiteral("Shippo LIVE (Live Mode) — labels cost real money"));
    EXPECT_EQ(textColour(child("keyBannerLabel")), Theme::red());

    m_services.useKey(testToken, "Desk test");
    EXPECT_EQ(banner(), QStringLiteral("Shippo TEST mode (Desk test) — labels are not real postage"));
    EXPECT_EQ(textColour(child("keyBannerLabel")), Theme::orange());
}

// Busy changes only the colour: the same text is orange while busy and secondary text once
// setScanBusy(false) runs.
TEST_F(StatusStripTest, ScanStatus_OrangeWhileBusyThenSecondary)
{
    m_strip.show();
    m_state.setScanStatus(QStringLiteral("Loading invoice 1234…"));
    m_state.setScanBusy(true);
    auto* status = child<ElidedLabel>("scanStatusElidedLabel");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->fullText(), QStringLiteral("Loading invoice 1234…"));
    EXPECT_EQ(textColour(status), Theme::orange());
    m_state.setScanBusy(false);
    EXPECT_EQ(status->fullText(), QStringLiteral("Loading invoice 1234…"));
    EXPECT_EQ(textColour(status), Theme::secondaryText());
}

TEST_F(StatusStripTest, LastShipment_LabelAndSummary)
{
    m_strip.show();
    // The summary contains markup. The label is required to use plain text, so the <b> tags appear
    // as written instead of bolding the name.
    m_state.setLastShipmentSummary(QStringLiteral("USPS Ground Advantage to <b>Ann</b>"));
    EXPECT_TRUE(child("lastShipmentCaptionLabel")->isVisible());
    EXPECT_EQ(child("lastShipmentCaptionLabel")->text(), QStringLiteral("Last Shipment:"));
    EXPECT_EQ(child<ElidedLabel>("lastShipmentElidedLabel")->fullText(),
              QStringLiteral("USPS Ground Advantage to <b>Ann</b>"));
    EXPECT_EQ(child("lastShipmentElidedLabel")->textFormat(), Qt::PlainText);
}

// The strip sits inside a 1550 by 40 parent and is given 2000 characters of status. The window
// keeping its width, and the strip's minimum hint staying at or below 1550, show that the long
// text does not force the layout wider.
TEST_F(StatusStripTest, LongStatus_CutToOneLineWithoutWideningTheWindow)
{
    QWidget window;
    window.resize(1550, 40);
    auto* strip = new StatusStrip(m_state, &window);
    strip->setGeometry(0, 0, 1550, 40);
    window.show();
    m_state.setScanStatus(QString(2000, QLatin1Char('x')));
    m_services.useKey(testToken, "Desk test");
    EXPECT_EQ(window.width(), 1550);
    EXPECT_LE(strip->minimumSizeHint().width(), 1550);
    auto* status = strip->findChild<ElidedLabel*>(QStringLiteral("scanStatusElidedLabel"));
    // QChar 0x2026 is the horizontal ellipsis, so the shown text was cut, which the length below
    // 2000 confirms.
    EXPECT_TRUE(status->text().endsWith(QChar(0x2026)));
    EXPECT_LT(status->text().size(), 2000);
    auto* banner = strip->findChild<QLabel*>(QStringLiteral("keyBannerLabel"));
    // The banner can get its final width one layout pass after the key change. The test waits
    // until it is at least as wide as its size hint, then checks that its right edge stays inside
    // the strip.
    EXPECT_TRUE(QTest::qWaitFor([&] { return banner->width() >= banner->sizeHint().width(); }));
    EXPECT_TRUE(banner->isVisible());
    EXPECT_LE(banner->geometry().right(), strip->width());
}

// ---- Main content ----

class ContentViewTest : public ::testing::Test {
protected:
    // Finds a header button by object name. It returns null if none matches, and callers
    // dereference it directly.
    [[nodiscard]] brand::HeaderButton* button(const char* name) const
    {
        return m_view->findChild<brand::HeaderButton*>(QString::fromLatin1(name));
    }
    [[nodiscard]] QLabel* subtitle() const { return m_view->findChild<QLabel*>(QStringLiteral("subtitleLabel")); }

    test::ShellServices m_services;
    state::AppState& m_state = *m_services.state;
    // Records every id the view's open callback receives, so a test can see which single window
    // the content view asked for.
    std::vector<QString> m_opened;
    // The lambda captures this. m_opened is declared before m_view, so the list is built before
    // the view and outlives it.
    std::unique_ptr<ContentView> m_view =
        std::make_unique<ContentView>(m_state, [this](const QString& id) { m_opened.push_back(id); });
};

// Buttons and the divider are sorted by their x position in the view's coordinates, so the check
// covers left-to-right layout order, not creation order. The divider enters the list as "|".
TEST_F(ContentViewTest, HeaderBar_ItemsInOrder)
{
    m_view->resize(1550, 1000);
    m_view->show();
    std::vector<std::pair<int, QString>> items;
    for (auto* item : m_view->findChildren<brand::HeaderButton*>()) {
        // mapTo converts each button's origin into m_view's coordinates, so buttons nested in
        // different containers are compared on one axis.
        items.emplace_back(item->mapTo(m_view.get(), QPoint()).x(), item->text());
    }
    auto* divider = m_view->findChild<QWidget*>(QStringLiteral("headerDividerFrame"));
    items.emplace_back(divider->mapTo(m_view.get(), QPoint()).x(), QStringLiteral("|"));
    std::sort(items.begin(), items.end());
    std::vector<QString> texts;
    for (const auto& [x, text] : items) {
        texts.push_back(text);
    }
    const std::vector<QString> expected{"New Label", "My Mailing Log", "Master Log", "SCAN Form", "Settings",
                                        "|",         "Sign Out"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(divider->height(), 24);
    EXPECT_EQ(button("scanFormHeaderButton")->toolTip(),
              QStringLiteral("Create today's USPS SCAN form (manifest) and print it"));
}

TEST_F(ContentViewTest, KeyModes_SubtitleAndScanFormButton)
{
    m_view->show();
    EXPECT_EQ(subtitle()->text(), QStringLiteral("TEST MODE"));
    EXPECT_FALSE(button("scanFormHeaderButton")->isEnabled());

    m_services.useKey(testToken, "Desk test");
    EXPECT_EQ(subtitle()->text(), QStringLiteral("TEST MODE"));
    EXPECT_TRUE(subtitle()->isVisible());
    EXPECT_TRUE(button("scanFormHeaderButton")->isEnabled());

    m_services.useKey(liveToken, "Live Mode");
    EXPECT_FALSE(subtitle()->isVisible());
    EXPECT_TRUE(button("scanFormHeaderButton")->isEnabled());
    EXPECT_EQ(button("scanFormHeaderButton")->color(), Theme::white(0.55));
}

TEST_F(ContentViewTest, Tabs_SelectPagesThatKeepTheirState)
{
    m_view->show();
    auto* pages = m_view->findChild<QStackedWidget*>(QStringLiteral("pagesStackedWidget"));
    // This line edit, added to the mailing log page, holds state. Its text surviving a switch to
    // Settings and back shows that pages stay in the stack and are not rebuilt.
    auto* search = new QLineEdit(&m_view->page(state::MainTab::MailingLog));
    EXPECT_EQ(pages->currentWidget(), &m_view->page(state::MainTab::NewLabel));
    EXPECT_EQ(button("newLabelTabHeaderButton")->color(), Theme::white(1.0));

    QTest::mouseClick(button("mailingLogTabHeaderButton"), Qt::LeftButton);
    EXPECT_EQ(m_state.tab(), state::MainTab::MailingLog);
    EXPECT_EQ(pages->currentWidget(), &m_view->page(state::MainTab::MailingLog));
    search->setText(QStringLiteral("Ann"));

    QTest::mouseClick(button("settingsTabHeaderButton"), Qt::LeftButton);
    EXPECT_EQ(m_state.tab(), state::MainTab::Settings);
    EXPECT_EQ(pages->currentWidget(), &m_view->page(state::MainTab::Settings));
    // The selected tab's button is full white (1.0), and the one just left drops to 0.55.
    EXPECT_EQ(button("settingsTabHeaderButton")->color(), Theme::white(1.0));
    EXPECT_EQ(button("mailingLogTabHeaderButton")->color(), Theme::white(0.55));

    QTest::mouseClick(button("mailingLogTabHeaderButton"), Qt::LeftButton);
    EXPECT_EQ(search->text(), QStringLiteral("Ann"));
}

// Sign-in shows the selected page at once; building the other three with it held the window.
TEST_F(ContentViewTest, Pages_TheSelectedOneComesWithTheContent_TheOthersOneATurnAfterItIsShown)
{
    // The tab is chosen before construction, so the stack holds only the Master Log page until the
    // view is shown.
    m_state.setTab(state::MainTab::MasterLog);
    // The open callback is empty because this test never opens a window.
    ContentView view(m_state, {});
    auto* pages = view.findChild<QStackedWidget*>(QStringLiteral("pagesStackedWidget"));
    ASSERT_EQ(pages->count(), 1);
    EXPECT_STREQ(pages->currentWidget()->metaObject()->className(), "postwick::gui::masterlog::MasterLogView");
    view.show();
    EXPECT_EQ(pages->count(), 1);
    // The other three pages are added after show on later event-loop turns, so the count is polled
    // until it reaches four. After that, each stack index must match state::allMainTabs.
    ASSERT_TRUE(QTest::qWaitFor([&] { return pages->count() == 4; }));
    // In the tab bar's order, the selected page still current.
    for (std::size_t i = 0; i < state::allMainTabs.size(); ++i) {
        EXPECT_EQ(pages->widget(static_cast<int>(i)), &view.page(state::allMainTabs[i]));
    }
    EXPECT_EQ(pages->currentWidget(), &view.page(state::MainTab::MasterLog));
}

TEST_F(ContentViewTest, EveryTickChange_OpensTheScanFormWindow)
{
    // Two emissions of the same signal give two opens, each with the id scanform, so repeated
    // requests are not merged.
    Q_EMIT m_state.scanFormOpenTickChanged();
    Q_EMIT m_state.scanFormOpenTickChanged();
    EXPECT_EQ(m_opened, (std::vector<QString>{"scanform", "scanform"}));
}

TEST_F(ContentViewTest, SignOut_ForgetsTheSavedSignIn)
{
    // The saved username, password and remember flag are set here. Sign Out must clear all three,
    // mark auto login as tried and return the flow to Login.
    m_services.keychain.set("clerk", "quillon.username");
    m_services.keychain.set("secret", "quillon.password");
    m_services.settings.setValue("quillon.remember", true);
    m_view->show();
    QTest::mouseClick(button("signOutHeaderButton"), Qt::LeftButton);
    // The keychain is cleared on a later event, so the test waits for the password to go before
    // checking the rest.
    ASSERT_TRUE(test::waitForEvent([&] { return !m_services.keychain.get("quillon.password"); }));
    EXPECT_EQ(m_services.keychain.get("quillon.username"), std::nullopt);
    EXPECT_EQ(m_services.settings.boolValue("quillon.remember"), false);
    EXPECT_TRUE(m_state.autoLoginTried());
    EXPECT_EQ(m_state.flow(), state::AppFlow::Login);
}

// ---- Root view and the update sheet ----

class FakeUpdater final : public Updater {
public:
    // Counts launch checks so the RootView test can see exactly one. checkNow does nothing.
    void checkOnLaunch() override { ++launchChecks; }
    void checkNow() override {}
    [[nodiscard]] bool hasAvailable() const override { return available; }
    // Clearing the flag and emitting availableChanged is the reverse of find(); rejecting the
    // sheet relies on this to drop the sheet.
    void dismissAvailable() override
    {
        available = false;
        Q_EMIT availableChanged();
    }
    // As the update prompt is: a fixed width, its height from its wrapped lines.
    [[nodiscard]] QWidget* createPrompt(QWidget* parent) override
    {
        // Twelve repeats of the sentence make the text wrap at 440 pixels. The prompt's height
        // then comes from heightForWidth instead of a single line.
        auto* prompt = new QLabel(QStringLiteral("v6.0 is available. ").repeated(12), parent);
        prompt->setWordWrap(true);
        prompt->setFixedWidth(promptWidth);
        return prompt;
    }
    // The sheet-size test reads this width to work out the size the sheet should have.
    static constexpr int promptWidth = 440;
    void find()
    {
        available = true;
        Q_EMIT availableChanged();
    }

    int launchChecks = 0;
    bool available = false;
};

// Construction alone makes no launch check. Showing, hiding and showing again makes one, so the
// check is tied to the first show only.
TEST(RootView, SignInScreenUntilSignedInAndOneLaunchCheck)
{
    test::ShellServices services;
    FakeUpdater updater;
    RootView root(*services.state, updater, {});
    EXPECT_EQ(updater.launchChecks, 0);
    root.show();
    root.hide();
    root.show();
    EXPECT_EQ(updater.launchChecks, 1);
    // Nothing has signed in, so the root's content is the sign-in view.
    EXPECT_EQ(root.content()->objectName(), QStringLiteral("loginView"));
}

TEST(RootView, DismissingTheUpdateSheetClearsTheUpdate)
{
    test::ShellServices services;
    FakeUpdater updater;
    QWidget window;
    auto* root = new RootView(*services.state, updater, {}, &window);
    window.show();
    updater.find();
    // The sheet appears a turn after find(), so the test polls for it to exist and be visible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->updateSheet() != nullptr && root->updateSheet()->isVisible(); }));
    EXPECT_TRUE(root->updateSheet()->findChild<QLabel*>());
    // Rejecting must call dismissAvailable, which sets available to false. The sheet is deleted
    // later, so its pointer is polled until null.
    root->updateSheet()->reject();
    EXPECT_FALSE(updater.available);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->updateSheet() == nullptr; }));
    // A later find shows it again.
    updater.find();
    // Checked with no wait: the sheet pointer is set as soon as find() returns, even though
    // showing it takes a turn.
    EXPECT_NE(root->updateSheet(), nullptr);
}

// The sheet comes up as the main window is shown, so the launch's window fix-up finds it open.
TEST(RootView, UpdateSheet_SizedToItsPromptOnTheWindowsScreen_KeptSoByTheLaunchFixUp)
{
    test::ShellServices services;
    FakeUpdater updater;
    QWidget window;
    auto* root = new RootView(*services.state, updater, {}, &window);
    window.resize(1100, 920);
    window.show();
    updater.find();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->updateSheet() != nullptr && root->updateSheet()->isVisible(); }));
    QDialog* sheet = root->updateSheet();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    const auto* prompt = sheet->findChild<QLabel*>();
    ASSERT_NE(prompt, nullptr);
    // The expected size is the prompt's fixed width by the height it needs at that width. The
    // sheet must match it exactly, with the prompt filling it from 0,0.
    const QSize content(FakeUpdater::promptWidth, prompt->heightForWidth(FakeUpdater::promptWidth));
    const QRect area = window.screen()->availableGeometry();
    const auto sizedAndPlaced = [&](const char* when) {
        SCOPED_TRACE(when);
        EXPECT_EQ(sheet->size(), content);
        EXPECT_EQ(prompt->geometry(), QRect(QPoint(0, 0), content));
        const QRect frame = sheet->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
    };
    sizedAndPlaced("presented");
    // The fix-up widens visible windows to as much as 1550 (see the AppDelegate test below). The
    // second check therefore requires it to leave the open sheet at its prompt's size.
    AppDelegate::fixUpWindowsNow();
    sizedAndPlaced("after the launch fix-up");
}

// ---- Single windows ----

TEST(SingleWindows, MadeOnDemandRaisedWhenOpenDeletedOnClose)
{
    // For each id: there is no window before the first open, then one window with the listed
    // title, minimum and initial size. A second open returns the same window, closing deletes it,
    // and a later open makes a new one.
    test::ShellServices services;
    SingleWindows windows(*services.state);
    struct Case {
        const char* id;
        const char* title;
        QSize minimum;
        QSize initial;
    };
    // Only scanform starts larger than its minimum, at 700 by 920 against 620 by 700.
    const Case cases[] = {
        {"addressbook", "Address Book", {480, 420}, {480, 420}},
        {"mailinglog", "My Mailing Log", {1000, 560}, {1000, 560}},
        {"errorlog", "Error Log", {560, 360}, {560, 360}},
        {"scanform", "SCAN Form", {620, 700}, {700, 920}},
    };
    for (const Case& c : cases) {
        const QString id = QString::fromLatin1(c.id);
        EXPECT_EQ(windows.window(id), nullptr) << c.id;
        windows.open(id);
        QPointer<QWidget> first = windows.window(id);
        ASSERT_TRUE(first) << c.id;
        EXPECT_TRUE(first->isVisible());
        EXPECT_EQ(first->windowTitle(), QString::fromLatin1(c.title));
        EXPECT_EQ(first->minimumSize(), c.minimum);
        EXPECT_EQ(first->size(), c.initial);
        windows.open(id);
        EXPECT_EQ(windows.window(id), first.data()) << c.id;
        first->close();
        // Deletion happens on a later event-loop turn. The QPointer nulls itself when the widget
        // is destroyed, so the test waits on that.
        ASSERT_TRUE(QTest::qWaitFor([&] { return first.isNull(); })) << c.id;
        EXPECT_EQ(windows.window(id), nullptr);
        windows.open(id);
        EXPECT_NE(windows.window(id), nullptr);
    }
}

// The main window and what it is made from.
struct MainWindowKit {
    // Members are declared in dependency order. The windows and quit coordinator take the state,
    // and main takes references to the state, updater, windows and coordinator, so main is
    // destroyed first.
    test::ShellServices services;
    FakeUpdater updater;
    SingleWindows windows{*services.state};
    QuitCoordinator quit{services.state->labelPurchases()};
    MainWindow main{*services.state, updater, windows, quit};
};

// Run on the tests' 1920×1080 screen and, by a CTest entry of its own, on a 1280×800 one, where
// the SCAN Form's first size is taller than the screen.
TEST(WindowPlacement, EveryWindowOpensWholeInsideTheScreensAvailableArea)
{
    MainWindowKit kit;
    MainWindow& main = kit.main;
    SingleWindows& windows = kit.windows;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    // The main window is placed on the primary screen. Each single window must then lie wholly
    // inside the available area, at least its minimum size, and centred to within a pixel.
    main.placeOn(*screen);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    main.activateWindow();
    // The main window is checked only when the area is at least its minimum height plus 40, e.g.
    // 920 + 40 = 960. On an 800-pixel-high screen the 920 minimum cannot fit, so the check is
    // skipped.
    if (area.height() >= main.minimumHeight() + 40) {
        EXPECT_TRUE(area.contains(main.frameGeometry())) << "main window";
    }
    for (const char* id : {"addressbook", "mailinglog", "errorlog", "scanform"}) {
        windows.open(QString::fromLatin1(id));
        QWidget* window = windows.window(QString::fromLatin1(id));
        ASSERT_NE(window, nullptr) << id;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window)) << id;
        const QRect frame = window->frameGeometry();
        EXPECT_TRUE(area.contains(frame)) << id << ": " << frame.x() << "," << frame.y() << " " << frame.width() << "x"
                                          << frame.height() << " on " << area.width() << "x" << area.height();
        EXPECT_GE(window->width(), window->minimumWidth()) << id;
        EXPECT_GE(window->height(), window->minimumHeight()) << id;
        // Centred, so that none sits at an edge of the screen.
        EXPECT_LE(std::abs(frame.center().x() - area.center().x()), 1) << id;
        // A one-pixel tolerance allows for the rounding when an odd difference is halved.
        EXPECT_LE(std::abs(frame.center().y() - area.center().y()), 1) << id;
    }
    // Closes the four windows opened above before the kit goes out of scope.
    windows.closeAll();
}

// ---- Main window and launch ----

TEST(MainWindow, TitleMenusAndPlacement)
{
    MainWindowKit kit;
    MainWindow& window = kit.main;
    SingleWindows& windows = kit.windows;
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Postwick"));
    EXPECT_EQ(window.minimumSize(), QSize(1100, 920));
    QScreen* screen = QGuiApplication::primaryScreen();
    window.placeOn(*screen);
    const QRect area = screen->availableGeometry();
    // The expected size is 1550 by 1020, shrunk to the available area and then grown back to the
    // 1100 by 920 minimum. On a 1280 by 800 area that gives 1280 by 800, then 1280 by 920.
    EXPECT_EQ(window.size(), QSize(1550, 1020).boundedTo(area.size()).expandedTo(window.minimumSize()));

    auto* errorLog = window.findChild<QAction*>(QStringLiteral("errorlogAction"));
    ASSERT_NE(errorLog, nullptr);
    // Triggering the Error Log action opens the single window with the errorlog id.
    errorLog->trigger();
    EXPECT_NE(windows.window(QStringLiteral("errorlog")), nullptr);
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("addressbookAction"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+B")));
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("mailinglogAction"))->shortcut(),
              QKeySequence(QStringLiteral("Ctrl+Shift+L")));
}

TEST(AppDelegate, LaunchSetsThePortalAddressBookModeAndTheIcon)
{
    test::ShellServices services;
    // Launch replaces the stored address book mode with quillon. The test also expects a non-null
    // application icon and a dark window colour, with a QColor lightness under 64 out of 255.
    services.settings.setValue("addressbook.mode", std::string("endicia"));
    QWidget window;
    window.show();
    AppDelegate delegate(*qApp, services.settings);
    delegate.didFinishLaunching(window);
    EXPECT_EQ(services.settings.stringValue("addressbook.mode"), std::optional<std::string>("quillon"));
    EXPECT_FALSE(QApplication::windowIcon().isNull());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window).lightness() < 64, true);
}

TEST(AppDelegate, FixUp_WidensAndCentresVisibleWindowsOnly)
{
    // Only the shown widget changes. Its 700 width grows to 1550, or to the screen width if that
    // is smaller, and its 500 height stays unless the screen is shorter. It is centred within a
    // pixel, while the hidden widget keeps 10,10 and 700 by 500.
    QWidget narrow;
    narrow.setGeometry(10, 10, 700, 500);
    narrow.show();
    QWidget hidden;
    hidden.setGeometry(10, 10, 700, 500);
    AppDelegate::fixUpWindowsNow();
    const QRect area = narrow.screen()->availableGeometry();
    EXPECT_EQ(narrow.width(), std::min(1550, area.width()));
    EXPECT_EQ(narrow.height(), std::min(500, area.height()));
    // Centred on the screen's free area, to the pixel that halving leaves.
    const QPoint offCentre = narrow.geometry().center() - area.center();
    EXPECT_LE(std::abs(offCentre.x()), 1) << offCentre.x();
    EXPECT_LE(std::abs(offCentre.y()), 1) << offCentre.y();
    EXPECT_EQ(hidden.geometry(), QRect(10, 10, 700, 500));
}

} // namespace
} // namespace postwick::gui::shell
