// The Settings page in the main content over the shell's application state: what it keeps
// across tabs and what it forgets at Sign Out.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionFrame>
#include <QTest>

#include "core/stores/APIErrorEntry.h"
#include "gui/brand/ComingSoonBadge.h"
#include "gui/settings/CarriersSection.h"
#include "gui/settings/DiagnosticsModel.h"
#include "gui/settings/KeysModel.h"
#include "gui/settings/PrintersModel.h"
#include "gui/settings/SettingsView.h"
#include "gui/shell/AppDelegate.h"
#include "gui/shell/ContentView.h"
#include "gui/shell/MainWindow.h"
#include "gui/state/MainTab.h"
#include "support/gui/EventWaits.h"
#include "support/gui/ShellServices.h"

namespace postwick::gui::settings {
namespace {

using state::MainTab;
using test::ToolCall;

// Scripted process runner. Every program other than lpstat succeeds with no output; lpstat -e
// lists two queue names, -v gives their device URIs (one usb, one ipp), and any other first
// argument gets a one-line status.
platform::ProcessResult spooler(const ToolCall& call)
{
    if (call.program != "/usr/bin/lpstat") {
        return {0, "", ""};
    }
    if (call.arguments.at(0) == "-e") {
        return {0, "Zebra_ZD420\nOffice_Laser\n", ""};
    }
    if (call.arguments.at(0) == "-v") {
        return {0,
                "device for Zebra_ZD420: usb://Zebra%20Technologies/ZTC%20ZD420-203dpi\n"
                "device for Office_Laser: ipp://laser.local/ipp/print\n",
                ""};
    }
    return {0, "printer Zebra_ZD420 is idle.  enabled since Mon\n", ""};
}

class SettingsPageTest : public ::testing::Test {
protected:
    // The script is in place before any test signs in, since a sign-in starts the printer listing.
    SettingsPageTest() { services.processRunner.setScript(spooler); }

    // The main content as a sign-in makes it.
    std::unique_ptr<shell::ContentView> signIn()
    {
        // The content is built over the shared application state with a callback that ignores its
        // text. It is sized and shown, then the test waits until it is exposed, so that layout and
        // visibility checks hold.
        auto content = std::make_unique<shell::ContentView>(*services.state, [](const QString&) {});
        content->resize(1400, 900);
        content->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(content.get()));
        return content;
    }
    [[nodiscard]] static SettingsView& page(shell::ContentView& content)
    {
        // The Settings tab's page is a SettingsView; the cast relies on that.
        return static_cast<SettingsView&>(content.page(MainTab::Settings));
    }
    // The labels' texts row by row as laid out, left to right, "|" between them.
    [[nodiscard]] static std::vector<std::string> rowsOnScreen(const QWidget& section)
    {
        // Sorts labels by the vertical centre of each, in section coordinates, and starts a new
        // row when a centre lies more than 8 px below the row's first label. Each row is then
        // sorted by horizontal centre and joined with "|"; for example, centres at y 10, 14 and 30
        // make rows {10, 14} and {30}.
        auto labels = section.findChildren<QLabel*>();
        const auto middle = [&](const QLabel* label) { return label->mapTo(&section, label->rect().center()); };
        std::sort(labels.begin(), labels.end(),
                  [&](const QLabel* a, const QLabel* b) { return middle(a).y() < middle(b).y(); });
        std::vector<std::vector<const QLabel*>> rows;
        for (const QLabel* label : labels) {
            // Labels of one row differ in height by a few pixels.
            if (rows.empty() || middle(label).y() - middle(rows.back().front()).y() > 8) {
                rows.emplace_back();
            }
            rows.back().push_back(label);
        }
        std::vector<std::string> texts;
        for (auto& row : rows) {
            std::sort(row.begin(), row.end(),
                      [&](const QLabel* a, const QLabel* b) { return middle(a).x() < middle(b).x(); });
            std::string text;
            for (const QLabel* label : row) {
                text += (text.empty() ? "" : "|") + label->text().toStdString();
            }
            texts.push_back(text);
        }
        return texts;
    }
    [[nodiscard]] std::vector<std::string> lpstatRuns() const
    {
        std::vector<std::string> runs;
        for (const ToolCall& call : services.processRunner.callsOf("/usr/bin/lpstat")) {
            // Records the first argument of each lpstat call, in call order.
            runs.push_back(call.arguments.at(0));
        }
        return runs;
    }

    test::ShellServices services;
};

TEST_F(SettingsPageTest, EachSignIn_ListsPrintersOnceThenReadsKeys_TabsAskNothing)
{
    auto content = signIn();
    // The listing runs on a worker; the detected Zebra queue is stored once it answers,
    // whatever tab is shown.
    ASSERT_TRUE(test::waitForEvent([&] { return lpstatRuns().size() == 2U; }));
    // One listing per sign-in: -e first, then -v.
    EXPECT_EQ(lpstatRuns(), (std::vector<std::string>{"-e", "-v"}));
    // The settings key printer.zebraQueue receives the queue whose device is the usb one.
    ASSERT_TRUE(test::waitForEvent([&] { return services.settings.stringValue("printer.zebraQueue").has_value(); }));
    EXPECT_EQ(services.settings.stringValue("printer.zebraQueue"), "Zebra_ZD420");
    // With no key stored, the keys model reports the no-key status.
    EXPECT_EQ(page(*content).keys().tokenStatus(), KeysModel::noKeyStatus);
    // Switching tabs, including returning to Settings, runs lpstat no further.
    for (MainTab tab : {MainTab::Settings, MainTab::MailingLog, MainTab::Settings, MainTab::NewLabel}) {
        services.state->setTab(tab);
        QApplication::processEvents();
    }
    EXPECT_EQ(lpstatRuns().size(), 2U);

    // Destroying the content stands for Sign Out; the next sign-in lists the printers again, for
    // four calls in all.
    content.reset();
    content = signIn();
    ASSERT_TRUE(test::waitForEvent([&] { return lpstatRuns().size() == 4U; }));
    EXPECT_EQ(lpstatRuns(), (std::vector<std::string>{"-e", "-v", "-e", "-v"}));
}

TEST_F(SettingsPageTest, SignOut_TypedTokenTestStatusAndReportGone)
{
    auto content = signIn();
    services.state->setTab(MainTab::Settings);
    SettingsView& first = page(*content);
    // The typed token, the print-test status and the diagnostics report are each held per sign-in;
    // the second page must start with none of them.
    first.findChild<QLineEdit*>(QStringLiteral("newKeyTokenLineEdit"))->setText(QStringLiteral("shippo_live_half"));
    // Print Test is live once the worker's listing has picked the Zebra queue.
    auto* printTest = first.findChild<QPushButton*>(QStringLiteral("printTestPushButton"));
    // Print Test is enabled only after the listing has stored a queue.
    ASSERT_TRUE(test::waitForEvent([&] { return printTest->isEnabled(); }));
    QTest::mouseClick(printTest, Qt::LeftButton);
    ASSERT_TRUE(test::waitForEvent([&] { return !first.printers().printTestStatus().isEmpty(); }));
    EXPECT_FALSE(first.findChild<QLabel*>(QStringLiteral("printTestStatusLabel"))->isHidden());
    // In this page the run button hides during a run, so its reappearance marks the run's end.
    first.findChild<QPushButton*>(QStringLiteral("runDiagnosticsPushButton"))->click();
    ASSERT_TRUE(test::waitForEvent(
        [&] { return !first.findChild<QPushButton*>(QStringLiteral("runDiagnosticsPushButton"))->isHidden(); }));

    content.reset();
    content = signIn();
    SettingsView& second = page(*content);
    EXPECT_TRUE(second.findChild<QLineEdit*>(QStringLiteral("newKeyTokenLineEdit"))->text().isEmpty());
    EXPECT_TRUE(second.printers().printTestStatus().isEmpty());
    EXPECT_TRUE(second.findChild<QLabel*>(QStringLiteral("printTestStatusLabel"))->isHidden());
    EXPECT_TRUE(second.findChild<QLabel*>(QStringLiteral("diagnosticsReportLabel"))->text().isEmpty());
}

TEST_F(SettingsPageTest, KeyChange_HeaderStateFollows)
{
    auto content = signIn();
    SettingsView& settings = page(*content);
    // addKey stores the named key; the shared state then switches to live mode and takes that
    // key's name.
    ASSERT_TRUE(settings.keys().addKey(QStringLiteral("Desk live"),
                                       QStringLiteral("shippo_live_0f1e2d3c4b5a69788796a5b4c3d2e1f0")));
    EXPECT_TRUE(test::waitForEvent([&] { return services.state->keyMode() == state::KeyMode::Live; }));
    EXPECT_EQ(services.state->activeKeyName(), QStringLiteral("Desk live"));
}

TEST_F(SettingsPageTest, Carriers_SameRowsWhateverTheKey)
{
    struct Case {
        // An empty string means no key is stored for the case.
        const char* token; // none when empty
        const char* name;
    };
    const Case cases[] = {
        {"", ""},
        {"shippo_test_831a7a042784f523b95db65444e6e084", "Desk test"},
        {"shippo_live_0f1e2d3c4b5a69788796a5b4c3d2e1f0", "Desk live"},
    };
    const std::vector<std::string> rows{"✔|USPS|via Shippo", "◌|FedEx|In Development", "◌|DHL|Coming Soon"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.token != '\0') {
            services.useKey(c.token, c.name);
        }
        // Each case signs in afresh after setting its key, so the carrier rows are checked under
        // no key, a test key and a live key.
        auto content = signIn();
        services.state->setTab(MainTab::Settings);
        auto* carriers = page(*content).findChild<CarriersSection*>();
        ASSERT_NE(carriers, nullptr);
        // Waits for the section to show, then processes events so layout is done before positions
        // are read.
        ASSERT_TRUE(QTest::qWaitFor([&] { return carriers->isVisible(); }));
        QApplication::processEvents();
        // Each row reads as status symbol, carrier name and note, left to right.
        EXPECT_EQ(rowsOnScreen(*carriers), rows);
        const auto badges = carriers->findChildren<brand::ComingSoonBadge*>();
        ASSERT_EQ(badges.size(), 1);
        EXPECT_EQ(badges.front()->text(), QStringLiteral("Coming Soon"));
    }
}

// The button runs the application's contacts reader over the chosen folder of cards.
TEST_F(SettingsPageTest, Diagnostics_ReadsTheChosenFolderAndLogsOneEntry)
{
    const auto cards = services.folder / "cards";
    std::filesystem::create_directories(cards);
    // Three vCards with CRLF line ends, each with N, FN and one home address, so the reader should
    // count 3.
    for (const char* name : {"ann", "bob", "cy"}) {
        std::ofstream(cards / (std::string(name) + ".vcf"))
            << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" << name << ";;;;\r\nFN:" << name
            << "\r\nADR;TYPE=HOME:;;1 Main St;Springfield;IL;62701;USA\r\nEND:VCARD\r\n";
    }
    // Set before sign-in, so the page shows this folder from the start.
    services.settings.setValue(DiagnosticsModel::contactsFolderKey, cards.string());
    std::vector<stores::APIErrorEntry> logged;
    // Refills logged with the error-log entries whose context is "Contacts Diagnostics" and
    // returns their count.
    const auto diagnosticsEntries = [&] {
        logged.clear();
        std::copy_if(services.errorLog.entries().begin(), services.errorLog.entries().end(), std::back_inserter(logged),
                     [](const stores::APIErrorEntry& entry) { return entry.context == "Contacts Diagnostics"; });
        return logged.size();
    };

    auto content = signIn();
    EXPECT_EQ(diagnosticsEntries(), 0U);
    SettingsView& settings = page(*content);
    auto* run = settings.findChild<QPushButton*>(QStringLiteral("runDiagnosticsPushButton"));
    auto* report = settings.findChild<QLabel*>(QStringLiteral("diagnosticsReportLabel"));
    EXPECT_EQ(settings.findChild<QLabel*>(QStringLiteral("contactsFolderLabel"))->text(),
              QString::fromStdString(cards.string()));
    run->click();
    // The running text appears as soon as the button is pressed.
    EXPECT_EQ(report->text(), DiagnosticsModel::runningText);
    ASSERT_TRUE(test::waitForEvent([&] { return !run->isHidden(); }));

    const std::string text = report->text().toStdString();
    // The report must show three contacts on the auth line and on both fetches, and no FAIL
    // anywhere.
    EXPECT_NE(text.find("Auth status: 3"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS CN raw fetch, first 1000, no unify: 3 contacts"), std::string::npos) << text;
    EXPECT_NE(text.find("PASS CN unified fetch, first 1000: 3 contacts"), std::string::npos) << text;
    EXPECT_EQ(text.find("FAIL"), std::string::npos) << text;
    // The log takes the entry on the main queue.
    ASSERT_TRUE(test::waitForEvent([&] { return diagnosticsEntries() > 0; }));
    QApplication::processEvents();
    // One run logs one entry, and its detail is the report text exactly.
    ASSERT_EQ(diagnosticsEntries(), 1U);
    EXPECT_EQ(logged.front().detail, text);
}

// The new key's name field at the main window's first size, in the application's own look:
// its placeholder is painted whole, not cut with "…".
TEST_F(SettingsPageTest, NewKeyName_PlaceholderWholeAtTheWindowsFirstSize)
{
    // The same style and dark palette the application sets at launch, then the window's first
    // size, so the measurement matches what users see.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(shell::AppDelegate::darkPalette());
    auto content = signIn();
    content->resize(shell::MainWindow::defaultContentSize);
    services.state->setTab(MainTab::Settings);
    QApplication::processEvents();
    auto* name = content->findChild<QLineEdit*>(QStringLiteral("newKeyNameLineEdit"));
    ASSERT_NE(name, nullptr);
    ASSERT_TRUE(name->isVisible());
    // The field must be at least 160 px wide.
    EXPECT_GE(name->width(), 160);
    // Where QLineEdit paints its placeholder: its contents less the text margins and the two
    // pixels it keeps on each side; what does not fit there it cuts with "…".
    QStyleOptionFrame option;
    option.initFrom(name);
    option.rect = name->rect();
    option.lineWidth = name->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, name);
    const QRect contents =
        name->style()->subElementRect(QStyle::SE_LineEditContents, &option, name).marginsRemoved(name->textMargins());
    // For example, contents 180 px wide leave 176 px of room.
    const int room = contents.width() - 2 * 2;
    const QString placeholder = name->placeholderText();
    EXPECT_EQ(placeholder, QStringLiteral("Name (e.g. Live Mode)"));
    // elidedText returns the text unchanged when it fits in room; on failure the message gives the
    // text width, the room and the font.
    EXPECT_EQ(name->fontMetrics().elidedText(placeholder, Qt::ElideRight, room).toStdString(),
              placeholder.toStdString())
        << name->fontMetrics().horizontalAdvance(placeholder) << " px of text in " << room << " px, in "
        << name->font().toString().toStdString();
}

// Saves a picture of the page when POSTWICK_SETTINGS_SCREENSHOT names a file.
TEST_F(SettingsPageTest, Screenshot_WhenAsked)
{
    const char* file = std::getenv("POSTWICK_SETTINGS_SCREENSHOT");
    if (file == nullptr) {
        // Without the variable the test is skipped, not failed.
        GTEST_SKIP() << "no screenshot asked for";
    }
    // The application's own look, as the application delegate sets it at launch.
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(shell::AppDelegate::darkPalette());
    // Two keys are stored so the screenshot shows a filled key list.
    services.keys.set("shippo_test_831a7a042784f523b95db65444e6e084", "Desk test");
    services.keys.set("shippo_live_0f1e2d3c4b5a69788796a5b4c3d2e1f0", "Desk live");
    auto content = signIn();
    services.state->setTab(MainTab::Settings);
    // The main window's first size; on a display with a window manager, the screen as it shows
    // the window, frame included.
    content->resize(shell::MainWindow::defaultContentSize);
    // Waits 300 ms so that the resize and painting settle before the capture.
    QTest::qWait(300);
    const QRect frame = content->frameGeometry();
    // Grabs the screen area under the window frame. On the offscreen platform, which has no real
    // screen, the widget renders itself instead.
    QPixmap shown = content->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height());
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) {
        shown = content->grab();
    }
    ASSERT_TRUE(shown.save(QString::fromLocal8Bit(file)));
}

} // namespace
} // namespace postwick::gui::settings
