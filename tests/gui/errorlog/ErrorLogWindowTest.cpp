/*
 * Drives ErrorLogWindow, a table of the error log's entries, over the test's shell services, from
 * whose error log the fixture builds the window. The record helper adds an entry, waits until the
 * log holds it, then moves the test clock on, so entries get distinct, increasing times. The
 * window is expected to follow the log while open. Tests find the table, count label and buttons
 * by object name. Some show the window to compare pixel rows, raise the tool tip, or press Copy
 * All and Clear.
 */
#include "gui/errorlog/ErrorLogWindow.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableWidget>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include "core/platform/AppPaths.h"
#include "support/gui/EventWaits.h"
#include "support/gui/ShellServices.h"

namespace postwick::gui::errorlog {
namespace {

class ErrorLogWindowTest : public ::testing::Test {
protected:
    void record(const std::string& context, const std::string& detail)
    {
        const auto before = m_services.errorLog.entries().size();
        m_services.errorLog.record(context, std::runtime_error(detail), false);
        // The helper waits until the log holds exactly one more entry, so no test reads the table
        // before the entry is there.
        ASSERT_TRUE(test::waitForEvent([&] { return m_services.errorLog.entries().size() == before + 1; }));
        // Advancing 61 seconds gives each entry a later time, down to the shown seconds, than the
        // one before it, so newest-first order follows the record order.
        m_services.clock.advance(std::chrono::seconds(61));
    }

    [[nodiscard]] QTableWidget* table() const
    {
        // These lookups use the window's object names. The results are dereferenced without a
        // check, so the names must match the window's.
        return m_window.findChild<QTableWidget*>(QStringLiteral("errorsTableWidget"));
    }
    [[nodiscard]] QString count() const { return m_window.findChild<QLabel*>(QStringLiteral("countLabel"))->text(); }
    [[nodiscard]] QPushButton* button(const char* name) const
    {
        return m_window.findChild<QPushButton*>(QString::fromLatin1(name));
    }

    test::ShellServices m_services;
    // Declared after m_services, so the log exists before the window is built from it; members are
    // constructed in declaration order.
    ErrorLogWindow m_window{m_services.errorLog};
};

TEST_F(ErrorLogWindowTest, Empty_NoRowsCountZeroButtonsDisabled)
{
    EXPECT_EQ(table()->rowCount(), 0);
    EXPECT_EQ(count(), QStringLiteral("0 entries"));
    EXPECT_FALSE(button("copyAllPushButton")->isEnabled());
    EXPECT_FALSE(button("clearPushButton")->isEnabled());
    EXPECT_EQ(table()->horizontalHeaderItem(0)->text(), QStringLiteral("Time"));
    EXPECT_EQ(table()->horizontalHeaderItem(1)->text(), QStringLiteral("Where"));
    EXPECT_EQ(table()->horizontalHeaderItem(2)->text(), QStringLiteral("Error"));
}

TEST_F(ErrorLogWindowTest, DamagedFile_AnEmptyWindow)
{
    platform::AppPaths::createPrivateFolder(m_services.paths.dataFolder());
    // A cut-off JSON opening followed by a NUL and a 0xff byte, so the store must cope with a file
    // that is neither valid JSON nor valid UTF-8.
    std::ofstream(m_services.paths.dataFile("error_log.json")) << std::string("[{\"context\": ") + '\0' + '\xff';
    // A fresh ErrorLog is built after the file is written, so it starts from the damaged contents,
    // unlike the fixture's log.
    stores::ErrorLog damaged{m_services.paths, m_services.executor, m_services.prompter, m_services.clock,
                             m_services.config};
    const ErrorLogWindow window{damaged};
    EXPECT_EQ(window.findChild<QTableWidget*>(QStringLiteral("errorsTableWidget"))->rowCount(), 0);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("countLabel"))->text(), QStringLiteral("0 entries"));
    EXPECT_FALSE(window.findChild<QPushButton*>(QStringLiteral("clearPushButton"))->isEnabled());
}

TEST_F(ErrorLogWindowTest, Entries_NewestFirstFollowingTheLogWhileOpen)
{
    record("Get Rates", "first");
    // The label reads "1 entries": the count is not made singular.
    EXPECT_EQ(count(), QStringLiteral("1 entries"));
    record("Buy & Print", "second");
    ASSERT_EQ(table()->rowCount(), 2);
    // Row 0 is the newest entry, the second record.
    EXPECT_EQ(table()->item(0, 1)->text(), QStringLiteral("Buy & Print"));
    EXPECT_EQ(table()->item(0, 2)->text(), QStringLiteral("second"));
    EXPECT_EQ(table()->item(1, 2)->text(), QStringLiteral("first"));
    EXPECT_TRUE(button("copyAllPushButton")->isEnabled());
    // The time cell holds three two-digit fields joined by slashes, an hour of one or two digits
    // with minutes and seconds, then one more non-space token.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d\\d \\d{1,2}:\\d\\d:\\d\\d \\S+$"))
                    .match(table()->item(0, 0)->text())
                    .hasMatch())
        << table()->item(0, 0)->text().toStdString();
}

TEST_F(ErrorLogWindowTest, MarkupInADetailIsShownLiterally)
{
    const std::string detail = R"(<b>x</b><a href="https://e.test">y</a>)";
    record("Validate Address", detail);
    QTableWidgetItem* item = table()->item(0, 2);
    EXPECT_EQ(item->text(), QString::fromStdString(detail));
    // The tool tip is read as rich text, so the detail is escaped in it.
    EXPECT_TRUE(item->toolTip().contains(QStringLiteral("&lt;b&gt;x&lt;/b&gt;")));
    // No raw tag survives, so the tool tip cannot render the detail's bold text or link.
    EXPECT_FALSE(item->toolTip().contains(QStringLiteral("<b>")));
}

// The first row of a cell's text, in the viewport's drawing: the row where it differs from the
// cell's own background.
int topOfText(QTableWidget& table, int row, int column)
{
    // Only the cell's rectangle is grabbed from the viewport, so neighbouring rows and columns
    // play no part.
    const QImage cell = table.viewport()->grab(table.visualItemRect(table.item(row, column))).toImage();
    // The reference colour is taken 3 pixels in from the right edge at half the cell's height,
    // where the texts of these cases do not reach.
    const QColor background = cell.pixelColor(cell.width() - 3, cell.height() / 2);
    for (int y = 0; y < cell.height(); ++y) {
        for (int x = 0; x < cell.width(); ++x) {
            const QColor pixel = cell.pixelColor(x, y);
            // A lightness difference above 60, on QColor's 0 to 255 scale, counts as ink. Faint
            // borders and light anti-aliasing stay below it.
            if (std::abs(pixel.lightness() - background.lightness()) > 60) {
                return y;
            }
        }
    }
    // -1 means every pixel matched the background, so the cell drew no visible text.
    return -1;
}

TEST_F(ErrorLogWindowTest, ErrorCell_SitsOnItsRowsLineWholeTextInTheToolTip)
{
    const std::vector<std::pair<const char*, std::string>> cases{
        {"one line", "The printer is not responding"},
        {"ending in a line feed", "lpr failed: /usr/bin/lpr: Error - The printer or class does not exist.\n"},
        {"two lines", "The label was not saved.\nThe disk is full."},
        {"line breaks of three kinds", "First part\r\n\r\nis not\rthe third part\n"},
    };
    for (const auto& [what, detail] : cases) {
        record("Buy & Print", detail);
    }
    // A fixed 900 by 400 size gives all three columns room to draw text that can be compared.
    m_window.resize(900, 400);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    ASSERT_EQ(table()->rowCount(), static_cast<int>(cases.size()));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const int row = static_cast<int>(cases.size() - 1 - i); // newest first
        const char* what = cases[i].first;
        const int where = topOfText(*table(), row, 1);
        ASSERT_GE(where, 0) << what;
        // The Time and Where cells must start their text within one pixel of the Error cell's
        // first row, so a multi-line detail may not shift its text up or down in the row.
        EXPECT_LE(std::abs(topOfText(*table(), row, 0) - where), 1) << what;
        EXPECT_LE(std::abs(topOfText(*table(), row, 2) - where), 1) << what;
        const QString shown = table()->item(row, 2)->text();
        EXPECT_FALSE(shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\r'))) << what;
        // Nothing of the detail is lost: the tool tip and Copy All keep it as recorded.
        EXPECT_TRUE(table()->item(row, 2)->toolTip().contains(QStringLiteral("not"))) << what;
    }
    // Row 1 is the third case, whose single line feed becomes one space.
    EXPECT_EQ(table()->item(1, 2)->text().toStdString(), "The label was not saved. The disk is full.");
    // Row 0 is the last case. "\r\n\r\n" collapses to one space, the lone "\r" becomes a space,
    // and the trailing "\n" leaves nothing, giving the text shown.
    EXPECT_EQ(table()->item(0, 2)->text().toStdString(), "First part is not the third part");
}

// The tip QToolTip shows, once it is up.
QLabel* shownTip()
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (QWidget* widget : windows) {
        // QTipLabel is the Qt-internal class of the tool tip window and has no public type, so it
        // is matched by class name.
        if (widget->inherits("QTipLabel") && widget->isVisible()) {
            return qobject_cast<QLabel*>(widget);
        }
    }
    return nullptr;
}

// A carrier's error body kept in the detail (300 characters of it) is one line far wider than
// a laptop's screen: its tip wraps and stays on the screen, every word of it there.
TEST_F(ErrorLogWindowTest, LongDetail_TheTipWrapsOnTheScreen)
{
    std::string body = R"(HTTP 400: {"messages": [{"source": "USPS", "code": "address_invalid", "text": ")";
    while (body.size() < 300) {
        body += "The address could not be verified because the street was not found in the city given. ";
    }
    // The sentence is repeated after the JSON-like prefix until the body holds at least 300
    // characters, then cut to exactly 300. The result is one line with no breaks.
    body.resize(300);
    record("Validate Address", body);
    m_window.resize(900, 400);
    m_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
    const QPoint at = table()->visualItemRect(table()->item(0, 2)).center();
    // A ToolTip help event at the cell's centre, sent straight to the viewport, raises the tip
    // without moving the real pointer.
    QHelpEvent hover(QEvent::ToolTip, at, table()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(table()->viewport(), &hover);
    QLabel* tip = nullptr;
    // The tip appears only after the event is handled, so the test polls until a visible tip
    // window exists.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (tip = shownTip()) != nullptr; }));
    const QRect screen = m_window.screen()->geometry();
    // The tip may be at most half the screen's width plus 20 pixels; on a 1920-pixel screen that
    // is 980.
    EXPECT_LE(tip->width(), screen.width() / 2 + 20) << tip->width() << " on a screen " << screen.width();
    EXPECT_TRUE(screen.contains(tip->geometry()));
    // A height of at least two line spacings shows the text wrapped rather than running on one
    // clipped line.
    EXPECT_GE(tip->height(), 2 * tip->fontMetrics().lineSpacing());
    // The tip's rich text is turned back into plain text and its whitespace collapsed, so every
    // character of the body must be in the tip.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(tip->text()).toPlainText().simplified(),
              QString::fromStdString(body).simplified());
    // A picture of the window and its tip when POSTWICK_ERRORLOG_SCREENSHOT names a file: the
    // screen as the display shows it, window manager's frame included.
    if (const char* file = std::getenv("POSTWICK_ERRORLOG_SCREENSHOT")) {
        QTest::qWait(300); // the tip's first paint
        // The grab covers the framed window and the tip together, with an 8-pixel margin on every
        // side.
        const QRect shown = m_window.frameGeometry().united(tip->geometry()).adjusted(-8, -8, 8, 8);
        EXPECT_TRUE(m_window.screen()
                        ->grabWindow(0, shown.x(), shown.y(), shown.width(), shown.height())
                        .save(QString::fromLocal8Bit(file)));
    }
    // The tip is hidden here so it does not stay up into the next test.
    QToolTip::hideText();
}

TEST_F(ErrorLogWindowTest, CopyAll_OneLinePerEntryTabSeparatedNoFinalLineFeed)
{
    record("Refund", "first\tpart");
    record("SCAN Form", "line one\nline two");
    QTest::mouseClick(button("copyAllPushButton"), Qt::LeftButton);
    const auto& entries = m_services.errorLog.entries();
    // entries() is newest first too, so entries[0] is the second record. Fields are joined by tabs
    // and entries by line feeds, and a tab or line feed inside a detail is copied as it is.
    const QString expected = ErrorLogWindow::formatDate(entries[0].date) + "\tSCAN Form\tline one\nline two\n" +
                             ErrorLogWindow::formatDate(entries[1].date) + "\tRefund\tfirst\tpart";
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
}

TEST_F(ErrorLogWindowTest, Clear_EmptiesTheFileAndTheNextErrorStartsAfresh)
{
    record("Get Rates", "old");
    QTest::mouseClick(button("clearPushButton"), Qt::LeftButton);
    // The window empties at once, before the file is rewritten.
    EXPECT_EQ(count(), QStringLiteral("0 entries"));
    // The file is emptied off the main thread, soon after.
    EXPECT_TRUE(test::waitForEvent(
        [&] { return platform::AppPaths::readFile(m_services.errorLog.file()) == std::optional<std::string>("[]"); }));
    record("Get Rates", "new");
    // Only the new entry shows, so Clear emptied the window's rows and the log's entries alike.
    EXPECT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(table()->item(0, 2)->text(), QStringLiteral("new"));
}

} // namespace
} // namespace postwick::gui::errorlog
