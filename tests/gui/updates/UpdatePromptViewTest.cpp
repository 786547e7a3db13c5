/*
 * Tests the update prompt widget against a live UpdateChecker. Each test publishes a release and a
 * feed through the fixture, runs a check, and presents the prompt in a modal dialog wired as the
 * root view wires it. It then clicks buttons or presses keys and compares what is drawn with a
 * Seen record. A hold query parameter makes the sandbox stop a download part-way so the
 * downloading state can be looked at, and sandbox.release() lets it finish. seen() finds children
 * by object name, so renaming one inside the prompt breaks these tests.
 */
#include "gui/updates/UpdatePromptView.h"

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QThreadPool>
#include <QVBoxLayout>

#include "UpdateFixture.h"
#include "gui/shell/AppDelegate.h"
#include "support/gui/ShownText.h"

namespace postwick::gui::updates {
namespace {

namespace fs = std::filesystem;
using test::ArchiveEntry;

// What the prompt shows, in the words of its state table.
struct Seen {
    // When several phase labels are visible, seen() keeps the last one in its order: download,
    // ready, status.
    std::string phaseArea; // the visible line of the phase area, "" for none
    bool indeterminate = false;
    std::string left; // the buttons' texts as they are drawn
    bool leftEnabled = false;
    std::string right;
    bool rightEnabled = false;
    bool operator==(const Seen&) const = default;
};

// Lets gtest print a Seen readably in failure messages.
void PrintTo(const Seen& seen, std::ostream* out)
{
    *out << "{" << seen.phaseArea << (seen.indeterminate ? " (indeterminate)" : "") << " | " << seen.left
         << (seen.leftEnabled ? "" : " (disabled)") << " | " << seen.right << (seen.rightEnabled ? "" : " (disabled)")
         << "}";
}

class UpdatePromptViewTest : public ::testing::Test, public test::UpdateFixture {
protected:
    // sheet is a QPointer, so if Qt already deleted the dialog this deletes null.
    ~UpdatePromptViewTest() override { delete sheet.data(); }

    // The sheet as the root view presents it.
    void present()
    {
        // The old dialog and the prompt inside it go before a new one is made.
        delete sheet.data();
        sheet = new QDialog;
        sheet->setWindowModality(Qt::ApplicationModal);
        auto* layout = new QVBoxLayout(sheet);
        // The prompt is created as a child of the sheet; the cast relies on createPrompt building
        // an UpdatePromptView.
        prompt = static_cast<UpdatePromptView*>(checker->createPrompt(sheet));
        ASSERT_NE(prompt, nullptr);
        layout->addWidget(prompt);
        // Closing the sheet by any route puts the offer aside, which the Esc test checks through
        // hasAvailable.
        QObject::connect(sheet, &QDialog::finished, checker.get(), [this] { checker->dismissAvailable(); });
        // The other direction: once the checker has no offer, for example after Not Now, the sheet
        // closes itself.
        QObject::connect(checker.get(), &Updater::availableChanged, sheet, [this] {
            if (!checker->hasAvailable()) {
                sheet->close();
            }
        });
        sheet->show();
        // A failed ASSERT here only leaves present(); the calling test carries on.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
    }

    template <typename T>
    [[nodiscard]] T* find(const char* name) const
    {
        return prompt->findChild<T*>(QString::fromLatin1(name));
    }

    [[nodiscard]] Seen seen() const
    {
        Seen result;
        for (const char* name : {"downloadLabel", "readyLabel", "statusLabel"}) {
            auto* label = find<QLabel>(name);
            // Visibility is judged relative to the prompt, so a label hidden inside it counts as
            // hidden even when the sheet is shown.
            if (label->isVisibleTo(prompt)) {
                result.phaseArea = label->text().toStdString();
            }
        }
        auto* bar = find<QProgressBar>("downloadProgressBar");
        // A maximum of 0 is how QProgressBar shows a busy, indeterminate bar.
        result.indeterminate = bar->isVisibleTo(prompt) && bar->maximum() == 0;
        auto* left = find<QPushButton>("laterPushButton");
        auto* right = find<QPushButton>("updatePushButton");
        result.left = test::shownText(left->text()).toStdString();
        result.leftEnabled = left->isEnabled();
        result.right = test::shownText(right->text()).toStdString();
        result.rightEnabled = right->isEnabled();
        return result;
    }

    // Publishes v2.0 with enough padding (that does not compress) to hold a download part-way.
    void publishPadded()
    {
        auto entries = test::UpdateRelease::app("2.0");
        // A fixed seed keeps the padding, and so the archive, the same on every run; random bytes
        // stay about 3000 bytes in the zip, more than any hold used here.
        std::mt19937 random(7);
        std::string padding(3000, '\0');
        for (char& c : padding) {
            c = static_cast<char>(random() & 0xFF);
        }
        entries.push_back({"Postwick.app/padding", ArchiveEntry::Kind::File, padding});
        (void)publish("2.0", entries);
    }

    QPointer<QDialog> sheet;
    UpdatePromptView* prompt = nullptr;
};

TEST_F(UpdatePromptViewTest, States_FollowTheUpdater)
{
    publishPadded();
    // The feed claims 1000 bytes and the sandbox holds after 250, so progress reaches 250 / 1000 =
    // 0.25 and the bar shows 250.
    offer("2.0", "Faster labels.", 1000, "?hold=250");
    checkAndWait();
    present();
    EXPECT_EQ(find<QLabel>("titleLabel")->text(), "Update Available");
    EXPECT_EQ(find<QLabel>("versionLabel")->text(), "Postwick 2.0 is ready — you're on 1.0.");
    EXPECT_EQ(seen(), (Seen{"", false, "Later", true, "Update & Restart", true}));

    find<QPushButton>("updatePushButton")->click();
    // Right after the click, before any bytes arrive, the bar is indeterminate and the line has no
    // percentage.
    EXPECT_EQ(seen(), (Seen{"Downloading v2.0…", true, "Later", false, "Downloading…", false}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return checker->progress() == 0.25; }, 10'000));
    EXPECT_EQ(seen(), (Seen{"Downloading v2.0…  25%", false, "Later", false, "Downloading…", false}));
    EXPECT_EQ(find<QProgressBar>("downloadProgressBar")->value(), 250);
    // Screenshots are taken only when the variable names a folder.
    if (const char* folderForShots = std::getenv("POSTWICK_SCREENSHOT_DIR")) {
        // In the application's own colours.
        sheet->setPalette(shell::AppDelegate::darkPalette());
        sheet->setAutoFillBackground(true);
        sheet->grab().save(QString::fromLocal8Bit(folderForShots) + "/update-prompt-downloading.png");
    }

    // Lets the held download finish so the install can complete.
    sandbox.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 20'000));
    EXPECT_EQ(seen(), (Seen{"v2.0 downloaded — ready to install.", false, "Not Now", true, "Quit & Relaunch", true}));

    // "Not Now" keeps the stage: the prompt a later check brings opens ready.
    find<QPushButton>("laterPushButton")->click();
    EXPECT_FALSE(checker->hasAvailable());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 5'000));
    // The staged download is still there, so the new offer opens straight in the ready state.
    checkAndWait();
    present();
    EXPECT_EQ(seen(), (Seen{"v2.0 downloaded — ready to install.", false, "Not Now", true, "Quit & Relaunch", true}));
}

TEST_F(UpdatePromptViewTest, FailedInstall_ShowsItsTextAndCanBeRetried)
{
    (void)publish("2.0", test::UpdateRelease::app("2.0"), false);
    offer("2.0");
    checkAndWait();
    present();
    find<QPushButton>("updatePushButton")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 20'000));
    EXPECT_EQ(seen(), (Seen{"Update failed: The requested URL returned error: 404", false, "Later", true,
                            "Update & Restart", true}));
    // Plain text, so error text that comes from the server is never read as markup.
    EXPECT_EQ(find<QLabel>("statusLabel")->textFormat(), Qt::PlainText);
    find<QPushButton>("updatePushButton")->click();
    EXPECT_EQ(seen().phaseArea, "Downloading v2.0…");
}

TEST_F(UpdatePromptViewTest, Percentage_IsCutTowardZero)
{
    publishPadded();
    struct Case {
        std::int64_t size;
        int held;
        const char* line;
    };
    // 999 of 1000 bytes is 99.9 %, shown as 99 %; 999 of 999 is exactly 100 %.
    for (const Case& c : {Case{1000, 999, "Downloading v2.0…  99%"}, Case{999, 999, "Downloading v2.0…  100%"}}) {
        SCOPED_TRACE(c.line);
        delete sheet.data(); // the prompt goes before its checker
        // Each case gets a new checker that reads that case's offer.
        makeChecker();
        offer("2.0", "", c.size, "?hold=" + std::to_string(c.held));
        checkAndWait();
        present();
        find<QPushButton>("updatePushButton")->click();
        // The streamed text prints the line actually shown if the wait times out.
        ASSERT_TRUE(QTest::qWaitFor([&] { return seen().phaseArea == c.line; }, 10'000)) << seen().phaseArea;
        sandbox.release();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 20'000));
    }
}

TEST_F(UpdatePromptViewTest, DownloadLine_VersionHoldingAPlaceholder_ShownAsItIs)
{
    publishPadded();
    // The version holds a percent sign; at 500 of 1000 bytes the line must read 50 % with the
    // version text unchanged.
    nlohmann::json offered = {{"version", "2.0%2"}, {"url", sandbox.url("/files/Postwick-2.0.zip?hold=500")}};
    offered["size"] = 1000;
    feed(offered.dump());
    checkAndWait();
    present();
    find<QPushButton>("updatePushButton")->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return checker->progress() == 0.5; }, 10'000));
    EXPECT_EQ(seen().phaseArea, "Downloading v2.0%2…  50%");
    sandbox.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 20'000));
}

TEST_F(UpdatePromptViewTest, Notes_ShownLiterallyInABoxOfLimitedHeight)
{
    // Markup plus 40 more lines, so the notes must show as literal text and be taller than their
    // box.
    std::string notes = "<b>x</b>";
    for (int i = 0; i < 40; ++i) {
        notes += "\nline " + std::to_string(i);
    }
    offer("2.0", notes);
    checkAndWait();
    // With a window icon set, the prompt shows appIconLabel; once it is cleared below, the label
    // is not created.
    QApplication::setWindowIcon(QIcon(QPixmap(16, 16)));
    present();
    auto* label = find<QLabel>("notesLabel");
    EXPECT_EQ(label->textFormat(), Qt::PlainText);
    EXPECT_EQ(label->text().toStdString(), notes);
    auto* box = find<QScrollArea>("notesScrollArea");
    EXPECT_TRUE(box->isVisible());
    // The box stays at most 110 + 16 pixels high while the label is taller, so the notes scroll.
    EXPECT_LE(box->height(), 110 + 16);
    EXPECT_GT(label->height(), box->height());
    EXPECT_NE(find<QLabel>("appIconLabel"), nullptr);
    EXPECT_EQ(prompt->width(), 440);

    QApplication::setWindowIcon(QIcon());
    // Empty notes leave the notes box hidden.
    offer("2.1", "");
    checkAndWait();
    present();
    EXPECT_FALSE(find<QScrollArea>("notesScrollArea")->isVisible());
    EXPECT_EQ(find<QLabel>("appIconLabel"), nullptr);
}

TEST_F(UpdatePromptViewTest, Keyboard_EscAndCloseRefusedWhileBusy_ReturnPressesTheEnabledRightButton)
{
    publishPadded();
    offer("2.0", "", 1000, "?hold=250");
    checkAndWait();
    present();

    // Return presses the default button, Update & Restart, which starts the held download.
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_TRUE(checker->busy()) << "Return started the install";
    QTest::keyClick(sheet, Qt::Key_Escape);
    // close() returns false because closing is refused while busy.
    EXPECT_FALSE(sheet->close());
    EXPECT_TRUE(sheet->isVisible());
    QTest::keyClick(sheet, Qt::Key_Return); // the default button is disabled
    EXPECT_TRUE(sheet->isVisible());

    sandbox.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 20'000));
    // Once downloaded, Return presses Quit & Relaunch, which calls startDetached exactly once; the
    // fixture records it in started.
    QTest::keyClick(sheet, Qt::Key_Return);
    ASSERT_EQ(started.size(), 1U) << "Return relaunched";

    // Not busy: Esc closes the sheet and puts the offer aside.
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet.isNull() || !sheet->isVisible(); }, 5'000));
    EXPECT_FALSE(checker->hasAvailable());
}

} // namespace
} // namespace postwick::gui::updates
