/*
 * Exercises MailingLogView, the widget over MailingLogModel, in a real shown window. It checks
 * columns and widths, the detail pane, which buttons are enabled, the eliding status label,
 * tooltips, the date column's painting, and long imports and exports that must leave the event
 * loop turning. Widgets are found by object name, so the names used here must match the view's.
 * Two further fixtures point CUPS_SERVER at a listener that accepts connections and never answers,
 * and LoopProbe measures loop turns and gaps to show a reprint waits off the GUI thread. The last
 * fixture reprints a real PDF label through Qt's print dialog, with the window opened by the
 * single-window shell.
 */
#include "gui/mailinglog/MailingLogView.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include "core/stores/Database.h"
#include "core/stores/Statement.h"
#include "gui/common/ElidedLabel.h"
#include "gui/mailinglog/MailingLogModel.h"
#include "gui/mailinglog/MailingLogTableModel.h"
#include "gui/shell/SingleWindows.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/SpooledJobs.h"
#include "support/gui/AppStateFixture.h"
#include "support/gui/LoopProbe.h"
#include "support/gui/PrintDialogClerk.h"
#include "support/gui/ShownToolTip.h"

namespace postwick::gui::mailinglog {
namespace {

using state::testing::AppStateFixture;
using stores::ShipmentRecord;

// Each test gets a 1200×600 view that is shown, so geometry, painting and visibility checks see
// real layout.
class MailingLogViewTest : public AppStateFixture {
protected:
    MailingLogViewTest()
    {
        view = std::make_unique<MailingLogView>(*state);
        view->resize(1200, 600);
        view->show();
    }
    // The view goes before the members and base state it was built on.
    ~MailingLogViewTest() override { view.reset(); }

    template <typename T>
    T* find(const char* name) const
    {
        // Looks a child up by object name; the result is null when no child has that name.
        return view->findChild<T*>(QString::fromLatin1(name));
    }

    // Collects the text of every QLabel with this object name, in findChildren order.
    QStringList detailTexts(const char* name) const
    {
        QStringList texts;
        for (const auto* label : view->findChildren<QLabel*>(QString::fromLatin1(name))) {
            texts.append(label->text());
        }
        return texts;
    }

    // A mail-log file of `lines` record lines, long enough that importing it takes a while.
    std::filesystem::path mailLogFile(const char* name, int lines) const
    {
        // Each line has the twelve tab-separated fields of the import layout; line i carries T<i>,
        // Buyer <i> and 9400<i>, so every record differs.
        const auto file = dir / name;
        std::ofstream out(file);
        for (int i = 0; i < lines; ++i) {
            out << "X\tStamp\t\tT" << i << "\tBuyer " << i << "\t\t1\t\t\t\t\t9400" << i << "\n";
        }
        return file;
    }

    // Rows in the log file itself, whatever the list shows.
    std::int64_t storedRows() const
    {
        // Counts through a separate connection to the database file; -1 when the query yields no
        // row.
        auto count = stores::Database(paths.dataFile("mailing_log.sqlite")).prepare("SELECT count(*) FROM shipments");
        return count.step() ? count.columnInt64(0) : -1;
    }

    // fullText() gives the whole status text, whatever the label shows after eliding.
    QString status() const { return find<ElidedLabel>("actionStatusLabel")->fullText(); }

    std::size_t entries(const std::string& context)
    {
        (void)errorEntries();
        return static_cast<std::size_t>(std::count_if(errorLog->entries().begin(), errorLog->entries().end(),
                                                      [&](const auto& entry) { return entry.context == context; }));
    }

    std::unique_ptr<MailingLogView> view;
};

// A timer of the window's event loop that counts its turns until the status line shows `done`.
class TurnCounter {
public:
    TurnCounter(const std::function<QString()>& status, const QString& done)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this, status, done] {
            if (!status().startsWith(done)) {
                ++m_turnsBefore;
            }
            if (status().contains(QLatin1Char('%'))) {
                m_progress.append(status());
            }
        });
        m_timer.start(1);
    }
    [[nodiscard]] int turnsBefore() const { return m_turnsBefore; }
    [[nodiscard]] const QStringList& progress() const { return m_progress; }

private:
    QTimer m_timer;
    int m_turnsBefore = 0;
    QStringList m_progress;
};

// Each cell drawn with all the room it wants still ends inside the column's own width: no
// "AM"/"PM" is cut, with the globe, "TEST" and a refund badge beside or above the date.
TEST_F(MailingLogViewTest, DateColumn_TheLongestDatesShowWhole)
{
    using namespace std::chrono;
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_NE(table, nullptr);
    // In the tests' New York time: 05:58 UTC is 12:58 AM there.
    const auto day = sys_days{December / 28 / 2026};
    struct Case {
        const char* what;
        platform::TimePoint at;
        bool testMode;
        bool intl;
        std::string_view status;
    };
    const std::vector<Case> cases{
        {"12:58 AM, test, international", day + 5h + 58min, true, true, ShipmentRecord::statusPrinted},
        {"12:58 PM, test, international", day + 17h + 58min, true, true, ShipmentRecord::statusPrinted},
        {"10:08 PM under a refund badge", day + 27h + 8min, true, true, ShipmentRecord::statusRefundPending},
        {"11:48 AM, live, domestic", day + 16h + 48min, false, false, ShipmentRecord::statusPrinted},
    };
    std::vector<ShipmentRecord> records;
    for (const Case& c : cases) {
        // Each record gets its own transaction id: tx0, tx1 and so on.
        ShipmentRecord record = label(c.at, c.testMode, "tx" + std::to_string(records.size()));
        record.isIntl = c.intl;
        record.status = std::string(c.status);
        records.push_back(record);
    }
    addRecords(records);
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == static_cast<int>(cases.size()); }));
    const int width = table->columnWidth(MailingLogTableModel::dateColumn);
    table->setColumnWidth(MailingLogTableModel::dateColumn, 600);
    for (int row = 0; row < table->model()->rowCount(); ++row) {
        const QModelIndex index = table->model()->index(row, MailingLogTableModel::dateColumn);
        const QImage cell = table->viewport()->grab(table->visualRect(index)).toImage();
        // Background is sampled 10 px from the right at mid-height, a part of the widened cell
        // that holds no text.
        const QColor background = cell.pixelColor(cell.width() - 10, cell.height() / 2);
        int inkEnd = 0;
        for (int x = 0; x < cell.width(); ++x) {
            for (int y = 0; y < cell.height(); ++y) {
                const QColor pixel = cell.pixelColor(x, y);
                // A pixel counts as ink when its red, green and blue differences sum to more than
                // 60.
                if (std::abs(pixel.red() - background.red()) + std::abs(pixel.green() - background.green()) +
                        std::abs(pixel.blue() - background.blue()) >
                    60) {
                    inkEnd = x + 1;
                }
            }
        }
        const std::string text = index.data().toString().toStdString();
        // More than 40 px of ink shows the cell painted its date at all.
        EXPECT_GT(inkEnd, 40) << text;
        // The delegate keeps 4 points clear at the cell's right edge.
        EXPECT_LE(inkEnd, width - 4) << text << " needs " << inkEnd << " of a " << width << "-point column";
    }
}

// Header titles, fixed column widths, the empty state, then how a row with markup in its recipient
// and a pending refund shows in the table and in the detail pane.
TEST_F(MailingLogViewTest, Layout_ColumnsCountAndStatus)
{
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_NE(table, nullptr);
    // A width of -1 means the width is not checked.
    const std::vector<std::pair<QString, int>> columns{
        {"Date/Time", -1},    {"Type", 170},  {"Postage", 70}, {"Recipient", -1},    {"Services", 160},
        {"Tracking ID", 200}, {"Weight", 70}, {"Balance", 80}, {"Description", 140}, {"Ref #", 80},
    };
    // Date/Time takes what its longest text needs: DateColumn_TheLongestDatesShowWhole.
    ASSERT_EQ(table->model()->columnCount(), static_cast<int>(columns.size()));
    for (int i = 0; i < static_cast<int>(columns.size()); ++i) {
        EXPECT_EQ(table->model()->headerData(i, Qt::Horizontal).toString(), columns[i].first);
        if (columns[i].second > 0) {
            EXPECT_EQ(table->columnWidth(i), columns[i].second) << i;
        }
    }
    EXPECT_EQ(find<QLabel>("countLabel")->text(), "0 items");
    // With no rows, export is off while import and refund are on, and reprint needs a selection.
    EXPECT_FALSE(find<QPushButton>("exportPushButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("importPushButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("refundPushButton")->isEnabled());
    EXPECT_FALSE(find<QPushButton>("reprintPushButton")->isEnabled());
    EXPECT_FALSE(find<ElidedLabel>("actionStatusLabel")->isVisible());
    EXPECT_EQ(find<QLineEdit>("searchLineEdit")->width(), 220);
    EXPECT_EQ(detailTexts("detailPlaceholderLabel"), QStringList{"Select a shipment to see its record."});

    ShipmentRecord record = label(clock.now(), true, "tx1");
    // Markup as recipient text, to show it appears literally and is not rendered.
    record.recipient = "<b>x</b>";
    record.tracking = "9400111";
    record.postage = 12.5;
    record.status = "REFUND_PENDING";
    addRecords({record});
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    EXPECT_EQ(find<QLabel>("countLabel")->text(), "1 items");
    // The table shows postage as "$ 12.50"; the detail pane shows "$12.50".
    EXPECT_EQ(table->model()->index(0, 2).data().toString(), "$ 12.50");
    EXPECT_EQ(table->model()->index(0, 3).data().toString(), "<b>x</b>");

    table->selectRow(0);
    EXPECT_EQ(view->model().selection(), log->records()[0].id);
    // A row already pending a refund turns refund off.
    EXPECT_FALSE(find<QPushButton>("refundPushButton")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("copyTrackingPushButton")->isEnabled());
    const QStringList values = detailTexts("detailValueLabel");
    EXPECT_TRUE(values.contains("<b>x</b>"));
    EXPECT_TRUE(values.contains("$12.50"));
    EXPECT_TRUE(values.contains("Refund pending (USPS: up to 14 days) (TEST)"));
    for (const auto* value : view->findChildren<QLabel*>(QStringLiteral("detailValueLabel"))) {
        // Every detail value label is plain text, so markup from a record is never rendered.
        EXPECT_EQ(value->textFormat(), Qt::PlainText);
    }
    EXPECT_FALSE(detailTexts("detailNameLabel").contains("Description:"));

    find<QPushButton>("copyTrackingPushButton")->click();
    EXPECT_TRUE(find<ElidedLabel>("actionStatusLabel")->isVisible());
    EXPECT_EQ(find<ElidedLabel>("actionStatusLabel")->fullText(), "Copied tracking 9400111");
}

TEST_F(MailingLogViewTest, ImportAndExport_RunWhileTheWindowKeepsTurning)
{
    // Large enough that the import and export take many event-loop turns.
    constexpr int kLines = 40'000;
    const auto source = mailLogFile("big.tsv", kLines);
    auto* importButton = find<QPushButton>("importPushButton");
    auto* exportButton = find<QPushButton>("exportPushButton");

    desktop.fileDialogs.answer(QString::fromStdString(source.string()));
    {
        // The counter lives in this block, so its timer stops before the later checks.
        const TurnCounter turns([&] { return status(); }, QStringLiteral("Imported"));
        importButton->click();
        // Busy: neither command starts a second run meanwhile.
        EXPECT_FALSE(importButton->isEnabled());
        EXPECT_FALSE(exportButton->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !view->model().busy(); }));
        EXPECT_EQ(status(), "Imported 40000 shipments from big.tsv.");
        EXPECT_GT(turns.turnsBefore(), 0);
        for (const QString& shown : turns.progress()) {
            EXPECT_TRUE(shown.startsWith(QStringLiteral("Importing… "))) << shown.toStdString();
        }
    }
    EXPECT_TRUE(importButton->isEnabled());
    // The list shows 1000 rows while the database holds all 40,000.
    ASSERT_TRUE(waitUntil([&] { return view->model().records().size() == 1000; }));
    EXPECT_EQ(storedRows(), kLines);
    EXPECT_TRUE(exportButton->isEnabled());

    const auto target = dir / "out.tsv";
    desktop.fileDialogs.answer(QString::fromStdString(target.string()));
    {
        const TurnCounter turns([&] { return status(); }, QStringLiteral("Exported"));
        exportButton->click();
        EXPECT_FALSE(importButton->isEnabled());
        EXPECT_FALSE(exportButton->isEnabled());
        ASSERT_TRUE(waitUntil([&] { return !view->model().busy(); }));
        EXPECT_EQ(status(), "Exported to out.tsv.");
        EXPECT_GT(turns.turnsBefore(), 0);
    }
    EXPECT_TRUE(importButton->isEnabled());
    EXPECT_TRUE(exportButton->isEnabled());
    std::ifstream exported(target);
    const auto lines = std::count(std::istreambuf_iterator<char>(exported), std::istreambuf_iterator<char>(), '\n');
    // A header line plus one line per stored row: export writes every row, not only the 1000
    // shown.
    EXPECT_EQ(lines, kLines + 1);
    EXPECT_EQ(errorEntries(), 0U);
}

TEST_F(MailingLogViewTest, ImportAndExport_Failures_EndBusyAndAreLogged)
{
    auto* importButton = find<QPushButton>("importPushButton");
    desktop.fileDialogs.answer(QString::fromStdString((dir / "missing.tsv").string()));
    // A path that does not exist; busy must still end and both buttons come back.
    importButton->click();
    ASSERT_TRUE(waitUntil([&] { return !view->model().busy(); }));
    EXPECT_EQ(status(), "Import failed: The file missing.tsv doesn't exist.");
    EXPECT_TRUE(importButton->isEnabled());
    EXPECT_EQ(entries("Import CSV"), 1U);

    addRecords({label(clock.now(), false, "tx1")});
    // A folder that cannot exist: its parent is a file.
    const auto notAFolder = dir / "plain";
    std::ofstream(notAFolder) << "x";
    desktop.fileDialogs.answer(QString::fromStdString((notAFolder / "log.tsv").string()));
    find<QPushButton>("exportPushButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !view->model().busy(); }));
    EXPECT_EQ(status().toStdString(),
              "Export failed: Could not create a file in " + notAFolder.string() + ": Not a directory");
    EXPECT_TRUE(find<QPushButton>("exportPushButton")->isEnabled());
    EXPECT_TRUE(importButton->isEnabled());
    EXPECT_EQ(entries("Export CSV"), 1U);
    EXPECT_TRUE(prompter.alerts().empty());
}

// A status line takes the header's spare room and is cut only where that room ends.
TEST_F(MailingLogViewTest, Status_TakesTheHeadersRoomAndIsCutOnlyAtItsEdge)
{
    // Wide enough that the failure line for this long file name fits beside the header buttons; at
    // 900 it no longer fits and is elided.
    view->resize(1700, 600);
    desktop.fileDialogs.answer(QString::fromStdString((dir / "an-export-from-the-other-desk.tsv").string()));
    find<QPushButton>("importPushButton")->click();
    ASSERT_TRUE(waitUntil([&] { return !view->model().busy(); }));
    auto* label = find<ElidedLabel>("actionStatusLabel");
    ASSERT_TRUE(waitUntil([&] { return label->isVisible(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(label->text(), label->fullText());

    view->resize(900, 600);
    QCoreApplication::processEvents();
    EXPECT_NE(label->text(), label->fullText());
}

// A status text appearing, short or long, takes only the free room: no header button changes
// its size or place under the pointer.
TEST_F(MailingLogViewTest, HeaderButtons_StayPutWhenAStatusAppears)
{
    ShipmentRecord record = label(clock.now(), true, "tx1");
    record.tracking = "9400111";
    addRecords({record});
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    table->selectRow(0);
    const auto buttons = find<QWidget>("headerWidget")->findChildren<QPushButton*>();
    // Eight push buttons in the header; places() records each one's title, left edge and width
    // after pending layout events run.
    ASSERT_EQ(buttons.size(), 8);
    // Each button's title, left edge and width.
    const auto places = [&] {
        QCoreApplication::processEvents();
        std::vector<std::string> where;
        for (const QPushButton* button : buttons) {
            where.push_back(button->text().toStdString() + " at " + std::to_string(button->x()) + " +" +
                            std::to_string(button->width()));
        }
        return where;
    };
    ASSERT_FALSE(find<ElidedLabel>("actionStatusLabel")->isVisible());
    const std::vector<std::string> before = places();

    // A short status line, then a long failure line, must leave every button where it was.
    find<QPushButton>("copyTrackingPushButton")->click();
    ASSERT_TRUE(find<ElidedLabel>("actionStatusLabel")->isVisible());
    EXPECT_EQ(places(), before) << "short status";

    const std::string missing = "a-mail-log-file-with-a-long-name-that-is-not-there-any-more-" + std::string(80, 'x');
    desktop.fileDialogs.answer(QString::fromStdString((dir / missing).string()));
    find<QPushButton>("importPushButton")->click();
    ASSERT_TRUE(waitUntil([&] { return status().startsWith(QStringLiteral("Import failed")); }));
    EXPECT_EQ(places(), before) << "long status";
}

// Closing the window while a large import is under way stores none of its rows and logs no error.
TEST_F(MailingLogViewTest, Import_WindowClosedMeanwhile_StoresNothing)
{
    addRecords({label(clock.now(), false, "tx1")});
    const auto before = storedRows();
    const auto source = mailLogFile("big.tsv", 40'000);
    shell::SingleWindows windows(*state);
    windows.open(QStringLiteral("mailinglog"));
    // QPointer turns null when the window is destroyed, which the wait below looks for.
    QPointer<QWidget> window = windows.window(QStringLiteral("mailinglog"));
    ASSERT_NE(window, nullptr);
    desktop.fileDialogs.answer(QString::fromStdString(source.string()));
    window->findChild<QPushButton*>(QStringLiteral("importPushButton"))->click();
    window->close();
    ASSERT_TRUE(waitUntil([&] { return window.isNull(); }));
    // Lets any import worker finish before the row count is read.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(storedRows(), before);
    EXPECT_EQ(entries("Import CSV"), 0U);
}

TEST_F(MailingLogViewTest, Search_DamagedLog_EmptyListWithTheReasonShownAndLogged)
{
    addRecords({label(clock.now(), true, "tx-1")});
    {
        // Another program breaks the file: its search index is gone.
        sqlite3* db = nullptr;
        // Drops the search table through a separate SQLite connection, behind the application's
        // own.
        ASSERT_EQ(sqlite3_open(paths.dataFile("mailing_log.sqlite").c_str(), &db), SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(db, "DROP TABLE shipments_search", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
    }
    auto* field = find<QLineEdit>("searchLineEdit");
    QTest::keyClicks(field, QStringLiteral("Ann"));
    QTest::keyClick(field, Qt::Key_Return);

    auto* status = find<ElidedLabel>("actionStatusLabel");
    ASSERT_TRUE(waitUntil([&] { return !status->fullText().isEmpty(); }));
    EXPECT_THAT(status->fullText().toStdString(), ::testing::HasSubstr("shipments_search"));
    // The list is emptied, the status line names the missing table, and one Search entry is
    // logged.
    EXPECT_TRUE(waitUntil([&] { return find<QTableView>("recordsTableView")->model()->rowCount() == 0; }));
    ASSERT_EQ(errorEntries(), 1U);
    EXPECT_EQ(errorLog->entries()[0].context, "Search");
}

// The screen over a print server that takes each connection and never answers; the spooler's
// tools are stopped at their limits, each long enough that a GUI thread waiting for them would show.
class MailingLogSilentSpoolerTest : public AppStateFixture {
protected:
    // The two LoopProbe::faultWait values are the spooler time limits this fixture is given.
    MailingLogSilentSpoolerTest()
        : AppStateFixture({test::LoopProbe::faultWait, test::LoopProbe::faultWait})
    {
        settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
        ShipmentRecord record = label(clock.now(), true, "tx-1");
        record.zpl = "^XA^FDREPRINT^FS^XZ";
        addRecords({record});
        view = std::make_unique<MailingLogView>(*state);
        view->resize(1200, 600);
        view->show();
        auto* table = view->findChild<QTableView*>(QStringLiteral("recordsTableView"));
        EXPECT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
        // Selects the row with stored ZPL so that reprint sends it to the label queue.
        table->selectRow(0);
    }
    ~MailingLogSilentSpoolerTest() override { view.reset(); }

    test::SilentListener scheduler;
    // Declared after the listener, so the listener exists before its address is read; both are set
    // before the constructor body builds the view, and both outlive it, since the destructor
    // resets the view first.
    test::ScopedEnvironment server{"CUPS_SERVER", scheduler.address().c_str()};
    std::unique_ptr<MailingLogView> view;
};

TEST_F(MailingLogSilentSpoolerTest, Reprint_StoredLabel_WindowStaysLiveAndTellsTheTimeLimit)
{
    // Starts counting loop turns before the reprint is pressed.
    const test::LoopProbe probe;
    view->findChild<QPushButton*>(QStringLiteral("reprintPushButton"))->click();
    auto* status = view->findChild<ElidedLabel*>(QStringLiteral("actionStatusLabel"));
    // Waits past the "Printing…" line for the final message.
    ASSERT_TRUE(
        waitUntil([&] { return !status->fullText().isEmpty() && status->fullText() != QStringLiteral("Printing…"); }));
    // Enough turns, and no gap long enough to show a stall, mean lpr was waited for off the GUI
    // thread.
    EXPECT_GE(probe.turns(), test::LoopProbe::liveTurns);
    EXPECT_LT(probe.longestGap(), test::LoopProbe::stallBound);
    EXPECT_EQ(status->fullText(),
              "lpr did not finish within 6 s and the print service did not say whether it took the job: it may have "
              "printed on Zebra_ZD420 — look at the printer before you reprint.");
}

TEST_F(MailingLogSilentSpoolerTest, Reprint_ScreenClosedWhileLprWaits_EndsWithoutIt)
{
    // Started from the model directly, so the view can be destroyed while lpr waits.
    QCoro::Task<> reprint = view->model().reprint();
    view.reset();
    // The worker ends at lpr's limit and the reprint resumes with its screen gone (ASan run).
    QCoro::waitFor(std::move(reprint));
    EXPECT_EQ(errorEntries(), 0U);
}

// A stored PDF label reprinted from the My Mailing Log window through the program's own road:
// the print service is asked first whether it answers, then Qt's print dialog opens and the
// spooler's tools send the pages.
class MailingLogPdfReprintTest : public AppStateFixture {
protected:
    // The PDF bytes are stored in the zpl field, where the model test shows "%PDF" content is
    // treated as a PDF. The window comes from SingleWindows, as the application opens it.
    explicit MailingLogPdfReprintTest(printing::SpoolerTimeLimits limits = {})
        : AppStateFixture(limits, std::nullopt, state::testing::PdfPrinting::ThroughThePrintDialog)
    {
        std::ifstream in(std::filesystem::path(POSTWICK_TEST_DATA_DIR) / "label-4x6.pdf", std::ios::binary);
        ShipmentRecord record = label(clock.now(), true, "tx-1");
        record.zpl = std::string(std::istreambuf_iterator<char>(in), {});
        addRecords({record});
        windows.open(QStringLiteral("mailinglog"));
        window = windows.window(QStringLiteral("mailinglog"));
        EXPECT_NE(window, nullptr);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        auto* table = window->findChild<QTableView*>(QStringLiteral("recordsTableView"));
        EXPECT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
        table->selectRow(0);
    }

    void pressReprint() const
    {
        QTest::mouseClick(window->findChild<QPushButton*>(QStringLiteral("reprintPushButton")), Qt::LeftButton);
    }
    [[nodiscard]] QString status() const
    {
        return window->findChild<ElidedLabel*>(QStringLiteral("actionStatusLabel"))->fullText();
    }

    // Built with the base fixture's state before the constructor body opens the window.
    shell::SingleWindows windows{*state};
    QPointer<QWidget> window;
};

// The print service takes connections and never answers; the status tools stop at their limit,
// long enough that a GUI thread held by the check would show.
class MailingLogPdfSilentSchedulerTest : public MailingLogPdfReprintTest {
protected:
    // The status-check limit given to the base, as the first of the two limits; the test checks
    // the failure takes at least this long.
    static constexpr std::chrono::milliseconds statusLimit = test::LoopProbe::faultWait;

    MailingLogPdfSilentSchedulerTest()
        : MailingLogPdfReprintTest({statusLimit, std::chrono::seconds(30)})
    {
    }

    test::SilentListener scheduler;
    test::ScopedEnvironment server{"CUPS_SERVER", scheduler.address().c_str()};
};

TEST_F(MailingLogPdfSilentSchedulerTest, ReprintPdf_SchedulerNeverAnswers_WindowStaysLiveAndTheFailureIsShownAndLogged)
{
    const std::string failure =
        "The print service does not answer — nothing was printed. Restart it, then print again.";
    const test::LoopProbe probe;
    QElapsedTimer took;
    took.start();
    pressReprint();
    // The window shows the print on its way; a second press starts no second print.
    EXPECT_EQ(status().toStdString(), "Printing…");
    EXPECT_FALSE(window->findChild<QPushButton*>(QStringLiteral("reprintPushButton"))->isEnabled());
    // A second press while the first print waits must not start a second print.
    pressReprint();
    ASSERT_TRUE(waitUntil([&] { return !status().isEmpty() && status() != QStringLiteral("Printing…"); }));
    const qint64 elapsed = took.elapsed();
    const std::chrono::milliseconds gap = probe.longestGap();
    const int turns = probe.turns();
    EXPECT_GE(turns, test::LoopProbe::liveTurns);
    EXPECT_LT(gap, test::LoopProbe::stallBound);
    // The failure can come only after the status check reached its limit.
    EXPECT_GE(elapsed, statusLimit.count());
    EXPECT_EQ(status().toStdString(), failure);
    // No print dialog asked the silent service for its queues. (Each call of topLevelWidgets()
    // makes a new list: both ends must come from one.)
    const QWidgetList topLevel = QApplication::topLevelWidgets();
    EXPECT_FALSE(std::any_of(topLevel.cbegin(), topLevel.cend(),
                             [](QWidget* widget) { return qobject_cast<QPrintDialog*>(widget) != nullptr; }));
    // The failure is logged once under Reprint with the same text the window shows.
    ASSERT_EQ(errorEntries(), 1U);
    EXPECT_EQ(errorLog->entries()[0].context, "Reprint");
    EXPECT_EQ(errorLog->entries()[0].detail, failure);
    std::cout << "[ measured ] reprint failed after " << elapsed << " ms; longest gap between ticks " << gap.count()
              << " ms over " << turns << " ticks\n";
    // A picture of the message when POSTWICK_PRINT_SCREENSHOT names a file: the screen as the X
    // server shows it, the window manager's frame included, cut to the window, wide enough for
    // the whole line.
    if (const char* file = std::getenv("POSTWICK_PRINT_SCREENSHOT")) {
        window->resize(1700, 520);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
        QTest::qWait(200); // the status line's last paint
        const QRect frame = window->frameGeometry();
        // The import tool's crop geometry, width x height + x + y: a 1702×550 frame at (10, 20)
        // gives "1702x550+10+20".
        const std::string crop = std::to_string(frame.width()) + "x" + std::to_string(frame.height()) + "+" +
                                 std::to_string(frame.x()) + "+" + std::to_string(frame.y());
        EXPECT_EQ(runner.run("/usr/bin/import", {"-window", "root", "-crop", crop, "+repage", file}).exitStatus, 0);
    }
}

TEST_F(MailingLogPdfReprintTest, ReprintPdf_ThroughThePrintDialog_TheQueueReceivesThePage)
{
    const std::filesystem::path office = test::spooledJobsFolder("office");
    const auto before = test::spooledJobs(office);
    pressReprint();
    // Picks Office_Laser in the print dialog and confirms it.
    ASSERT_TRUE(test::printThroughTheDialog(QStringLiteral("Office_Laser")));
    ASSERT_TRUE(waitUntil([&] { return !status().isEmpty() && status() != QStringLiteral("Printing…"); }));
    EXPECT_EQ(status(), "Label sent to the printer.");
    // Other tests print to the same queue meanwhile: the reprint's job is the one of its title.
    auto known = before;
    // Cuts pdfinfo's output from "Title:" to the end of that line; empty when there is no title.
    const auto title = [](const std::string& info) {
        const auto at = info.find("Title:");
        return at == std::string::npos ? std::string() : info.substr(at, info.find('\n', at) - at);
    };
    std::string info;
    // Takes each new job in the office queue in turn until one carries this program's title,
    // skipping jobs other tests sent.
    while (title(info) != "Title:           Postwick") {
        const auto job = test::waitForNewSpooledJob(office, known);
        ASSERT_TRUE(job);
        known.insert(*job);
        info = runner.run("/usr/bin/pdfinfo", {job->string()}).standardOutput;
    }
    // The reprinted label arrived as a single page.
    EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +1\n"));
    EXPECT_EQ(errorEntries(), 0U);
}

TEST_F(MailingLogViewTest, ToolTips_ShowOutsideTextLiterally)
{
    // Markup with an image link in every text field; each tooltip must show it as plain
    // characters.
    const std::string markup = R"(<b>x</b><img src="file:///tmp/x.png">)";
    ShipmentRecord record = label(clock.now(), true, "tx1");
    record.recipient = markup;
    record.services = markup;
    record.tracking = markup;
    record.descriptionText = markup;
    record.reference = markup;
    addRecords({record});
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    // Recipient, Services, Tracking ID, Description and Ref # columns; each cell is scrolled into
    // view so its tooltip can be shown.
    for (const int column : {3, 4, 5, 8, 9}) {
        table->scrollTo(table->model()->index(0, column));
        EXPECT_EQ(test::shownToolTip(*table, table->model()->index(0, column)), QString::fromStdString(markup))
            << column;
    }
}

TEST_F(MailingLogViewTest, DateCell_TheGlobeExplainsItselfTheRestShowsTheDate)
{
    ShipmentRecord abroad = label(clock.now(), false, "tx1");
    abroad.isIntl = true;
    addRecords({abroad});
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    const QModelIndex cell = table->model()->index(0, 0);
    const QRect rect = table->visualRect(cell);
    // The globe leads the line of the date, centred in the cell.
    EXPECT_EQ(test::shownToolTip(*table, QPoint(rect.left() + 9, rect.center().y())), "International shipment");
    EXPECT_EQ(test::shownToolTip(*table, QPoint(rect.right() - 5, rect.center().y())), cell.data().toString());
}

TEST_F(MailingLogViewTest, CtrlClickOrCtrlSpaceDeselects_DetailAndButtonsActOnNothing)
{
    ShipmentRecord record = label(clock.now(), true, "tx1");
    record.tracking = "9400111";
    addRecords({record});
    auto* table = find<QTableView>("recordsTableView");
    ASSERT_TRUE(waitUntil([&] { return table->model()->rowCount() == 1; }));
    const QPoint row = table->visualRect(table->model()->index(0, 0)).center();
    // Ctrl+click and Ctrl+Space should each clear the selection, the detail pane and the buttons
    // that act on a row.
    const std::vector<std::pair<const char*, std::function<void()>>> deselections{
        {"ctrl+click", [&] { QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::ControlModifier, row); }},
        {"ctrl+space", [&] { QTest::keyClick(table, Qt::Key_Space, Qt::ControlModifier); }},
    };
    for (const auto& [name, deselect] : deselections) {
        SCOPED_TRACE(name);
        // A plain click first selects the row, so each round starts from a selection.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, row);
        ASSERT_TRUE(view->model().selection().has_value());
        ASSERT_TRUE(find<QPushButton>("copyTrackingPushButton")->isEnabled());

        deselect();
        EXPECT_TRUE(table->selectionModel()->selectedRows().isEmpty());
        EXPECT_FALSE(view->model().selection().has_value());
        // With nothing selected, the pane shows its placeholder again.
        EXPECT_EQ(detailTexts("detailPlaceholderLabel"), QStringList{"Select a shipment to see its record."});
        for (const char* button :
             {"reprintPushButton", "copyTrackingPushButton", "trackOnlinePushButton", "checkStatusPushButton"}) {
            EXPECT_FALSE(find<QPushButton>(button)->isEnabled()) << button;
        }
    }
}

} // namespace
} // namespace postwick::gui::mailinglog
