/*
 * Exercises the SCAN form window and its PDF view against an application state whose clock, key
 * and carrier service the fixture controls. Each fixture test buys labels through the carrier
 * control endpoint and the shipment log, has the state create a form, then checks the window's
 * page (empty state or document), status text, save and print actions, and the window registry
 * that reopens it. A standalone test covers the PDF view on its own, using PDFs drawn in memory.
 */
#include "gui/scanform/ScanFormWindow.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>

#include "core/text/Dates.h"
#include "gui/common/ElidedLabel.h"
#include "gui/scanform/PDFKitView.h"
#include "gui/shell/ContentView.h"
#include "gui/shell/SingleWindows.h"
#include "support/gui/AppStateFixture.h"

namespace postwick::gui::scanform {
namespace {

using nlohmann::json;
using state::testing::AppStateFixture;
using namespace std::chrono_literals;

// A PDF of that many letter pages, each naming its number and the mark.
QByteArray pdfOf(int pages, const QString& mark)
{
    // The writer and painter live in the inner block so the painter ends and the writer finishes
    // the PDF before the buffer's bytes are read; reading inside the block would give an
    // unfinished document.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        QPainter painter(&writer);
        for (int page = 0; page < pages; ++page) {
            if (page > 0) {
                writer.newPage();
            }
            // For example pdfOf(2, "second ") draws "second 1" and "second 2" on two pages.
            painter.drawText(QPointF(100, 100), mark + QString::number(page + 1));
        }
    }
    return buffer.data();
}

std::string fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The state at 15:00 on 7 March 2024 in New York under the test key; SCAN forms are made by
// its own workflow from today's labels against the stand-in.
class ScanFormWindowTest : public AppStateFixture {
protected:
    ScanFormWindowTest()
    {
        clock.set(*text::parseIso8601("2024-03-07T20:00:00Z"));
        keys.set(state::testing::TestToken, "Desk test");
        // Setting the key takes effect asynchronously, so the fixture waits until the state
        // reports a key mode before any test runs.
        EXPECT_TRUE(waitUntil([&] { return state->keyMode() != state::KeyMode::None; }));
    }

    // Buys `count` more labels today (in the log and at the stand-in) and makes the SCAN form.
    void scanFormOf(int count)
    {
        json seeded = json::array();
        std::vector<stores::ShipmentRecord> records;
        for (int i = 0; i < count; ++i) {
            // The counter spans calls, so ids stay unique: scanFormOf(2) then scanFormOf(1) yields
            // tx-0, tx-1, then tx-2.
            const std::string id = "tx-" + std::to_string(m_labels++);
            seeded.push_back({{"object_id", id}, {"test", true}});
            // Labels are timed a minute apart after 9:00 local today, tx-0 at 9:01 and tx-1 at
            // 9:02, so all fall on the clock's local day.
            records.push_back(
                label(text::startOfLocalDay(clock.now()) + 9h + std::chrono::minutes(m_labels), true, id));
        }
        // Seeds the carrier with the same ids the log receives next.
        carrierControl("POST", "/__control/transactions", seeded);
        addRecords(records);
        const shipping::ShippoAddress from;
        // Blocks until the coroutine finishes, so tests can inspect the form right after.
        QCoro::waitFor(state->createScanForm(from));
    }

    template <typename T>
    static T* find(const QWidget& root, const char* name)
    {
        auto* widget = root.findChild<T*>(QString::fromLatin1(name));
        // A missing child fails the test with its object name in the message.
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }

    static bool showsDocument(const QWidget& window)
    {
        // The stacked widget holds the empty page and the document page; the current page's object
        // name tells which one is shown.
        return find<QStackedWidget>(window, "scanFormStackedWidget")->currentWidget()->objectName() ==
               QLatin1String("scanFormDocument");
    }

private:
    int m_labels = 0;
};

TEST_F(ScanFormWindowTest, EmptyState_NoFormYetAndBytesThatAreNotAPdf)
{
    ScanFormWindow window(*state);
    window.resize(700, 900);
    window.show();
    const auto expectEmpty = [&] {
        EXPECT_FALSE(showsDocument(window));
        EXPECT_TRUE(find<QLabel>(window, "emptyTitleLabel")->isVisible());
        EXPECT_EQ(find<QLabel>(window, "emptyTitleLabel")->text(), "No SCAN form yet");
        EXPECT_EQ(find<QLabel>(window, "emptyHintLabel")->text(),
                  "Click SCAN Form in the header to create today's USPS manifest.");
        EXPECT_FALSE(find<QPushButton>(window, "savePdfPushButton")->isVisible());
        EXPECT_FALSE(find<QPushButton>(window, "printPushButton")->isVisible());
    };
    expectEmpty();

    carrierControl("POST", "/__control/faults",
                   {{"method", "GET"}, {"path", "/documents/*"}, {"status", 200}, {"body", "not a pdf"}});
    scanFormOf(1);
    // The state keeps those bytes as the form, yet the window must stay on its empty page with
    // both buttons hidden.
    ASSERT_EQ(state->scanFormPDF(), QByteArray("not a pdf"));
    expectEmpty();
}

TEST_F(ScanFormWindowTest, Pdf_ShownWithStatusAndReplacedByTheNextForm)
{
    ScanFormWindow window(*state);
    window.resize(700, 900);
    window.show();
    scanFormOf(1);
    ASSERT_TRUE(showsDocument(window));
    auto* pdf = find<PDFKitView>(window, "scanFormPDFKitView");
    ASSERT_NE(pdf->document(), nullptr);
    EXPECT_GT(pdf->document()->pageCount(), 0);
    // The view holds exactly the state's bytes.
    EXPECT_EQ(pdf->data(), *state->scanFormPDF());
    EXPECT_EQ(find<ElidedLabel>(window, "scanFormStatusLabel")->fullText(),
              "SCAN form ready: 1 label — hand one printed copy to the carrier.");
    EXPECT_TRUE(find<QPushButton>(window, "savePdfPushButton")->isVisible());
    EXPECT_EQ(pdf->pdfView()->zoomMode(), QPdfView::ZoomMode::FitInView);
    EXPECT_EQ(pdf->pdfView()->pageMode(), QPdfView::PageMode::MultiPage);

    const QByteArray first = pdf->data();
    scanFormOf(1);
    // One more label today makes a new form with different bytes, and the open window replaces its
    // document without being reopened.
    ASSERT_NE(*state->scanFormPDF(), first);
    EXPECT_EQ(pdf->data(), *state->scanFormPDF());
    EXPECT_GT(pdf->document()->pageCount(), 0);
}

TEST(PDFKitView, SetData_EqualBytesKeepDocumentAndScrollOthersReplaceIt)
{
    PDFKitView view;
    view.resize(400, 300);
    view.show();
    const QByteArray pages = pdfOf(5, QStringLiteral("first "));
    ASSERT_TRUE(view.setData(pages));
    QPdfDocument* shown = view.document();
    ASSERT_EQ(shown->pageCount(), 5);
    QScrollBar* scroll = view.pdfView()->verticalScrollBar();
    // Waits up to 5000 ms for the view to lay out the five pages so that scrolling is possible.
    ASSERT_TRUE(QTest::qWaitFor([&] { return scroll->maximum() > 0; }, 5000));
    scroll->setValue(scroll->maximum() / 2);
    const int position = scroll->value();
    ASSERT_GT(position, 0);

    EXPECT_TRUE(view.setData(QByteArray(pages.constData(), pages.size()))); // a copy, equal bytes
    QCoreApplication::processEvents();
    // After events settle, equal bytes leave the very same document object and the scroll position
    // untouched.
    EXPECT_EQ(view.document(), shown);
    EXPECT_EQ(scroll->value(), position);

    const QByteArray other = pdfOf(2, QStringLiteral("second "));
    EXPECT_TRUE(view.setData(other));
    EXPECT_EQ(view.document()->pageCount(), 2);
    EXPECT_EQ(view.data(), other);

    // Bytes with only a PDF header fail to load: the call returns false and the view drops both
    // the document and the data.
    EXPECT_FALSE(view.setData(QByteArray("%PDF-1.4 but nothing more")));
    EXPECT_EQ(view.document(), nullptr);
    EXPECT_TRUE(view.data().isEmpty());
}

TEST_F(ScanFormWindowTest, ClosedAndReopened_ShowsTheSamePdf)
{
    scanFormOf(1);
    shell::SingleWindows windows(*state);
    windows.open(QStringLiteral("scanform"));
    QWidget* window = windows.window(QStringLiteral("scanform"));
    ASSERT_NE(window, nullptr);
    const QByteArray shown = find<PDFKitView>(*window, "scanFormPDFKitView")->data();
    ASSERT_FALSE(shown.isEmpty());
    window->close();
    // Closing is not assumed to unregister the window at once, so the test waits until the
    // registry no longer returns it.
    ASSERT_TRUE(waitUntil([&] { return windows.window(QStringLiteral("scanform")) == nullptr; }));

    windows.open(QStringLiteral("scanform"));
    window = windows.window(QStringLiteral("scanform"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(showsDocument(*window));
    // A fresh window shows the form the state still holds.
    EXPECT_EQ(find<PDFKitView>(*window, "scanFormPDFKitView")->data(), shown);
}

TEST_F(ScanFormWindowTest, Save_WritesTheShownBytesWhereChosenAndLogsAFailure)
{
    scanFormOf(2);
    ScanFormWindow window(*state);
    const std::filesystem::path target = dir / "manifest.pdf";
    desktop.fileDialogs.answer(QString::fromStdString(target.string()));
    // The dialog answer is queued before saving; exactly one request is made, and the file then
    // holds the state's PDF bytes with no error logged.
    QCoro::waitFor(window.savePDF());
    ASSERT_EQ(desktop.fileDialogs.requests().size(), 1u);
    const auto& request = desktop.fileDialogs.requests().front();
    EXPECT_EQ(request.proposedName, "SCAN Form 3-7-24.pdf");
    EXPECT_TRUE(request.title.isEmpty());
    EXPECT_TRUE(request.filters.isEmpty());
    EXPECT_EQ(QByteArray::fromStdString(fileBytes(target)), *state->scanFormPDF());
    EXPECT_EQ(errorEntries(), 0u);

    // Cancelled: nothing at all.
    desktop.fileDialogs.answer(std::nullopt);
    QCoro::waitFor(window.savePDF());
    EXPECT_EQ(errorEntries(), 0u);

    // Below a regular file: no folder there, whoever runs the test.
    std::ofstream(dir / "plain") << "x";
    const QString status = find<ElidedLabel>(window, "scanFormStatusLabel")->fullText();
    desktop.fileDialogs.answer(QString::fromStdString((dir / "plain" / "manifest.pdf").string()));
    QCoro::waitFor(window.savePDF());
    // The write fails because a regular file sits where a folder is needed; exactly one error is
    // logged under the save context, while the page, status text and shown bytes stay as they
    // were.
    ASSERT_EQ(errorEntries(), 1u);
    EXPECT_EQ(errorLog->entries().front().context, "SCAN Form Save");
    EXPECT_TRUE(showsDocument(window));
    EXPECT_EQ(find<ElidedLabel>(window, "scanFormStatusLabel")->fullText(), status);
    EXPECT_EQ(find<PDFKitView>(window, "scanFormPDFKitView")->data(), *state->scanFormPDF());
}

TEST_F(ScanFormWindowTest, Print_CtrlPPrintsOnceButtonsStayPutWithoutStatus)
{
    scanFormOf(1);
    ScanFormWindow window(*state);
    window.resize(700, 900);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Ctrl+P triggers the print button's shortcut; the fake printer records each job it receives.
    QTest::keyClick(&window, Qt::Key_P, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !desktop.pdfPrinter.jobs().empty(); }));
    QTest::qWait(300); // the shortcut's click is animated: no second job follows
    ASSERT_EQ(desktop.pdfPrinter.jobs().size(), 1u);
    EXPECT_EQ(desktop.pdfPrinter.jobs().front().pdf, *state->scanFormPDF());

    auto* save = find<QPushButton>(window, "savePdfPushButton");
    auto* print = find<QPushButton>(window, "printPushButton");
    const QRect saveAt = save->geometry();
    const QRect printAt = print->geometry();
    // Clearing the status text must not move or hide the buttons, so the layout has to keep their
    // place without it.
    find<ElidedLabel>(window, "scanFormStatusLabel")->setFullText(QString());
    QCoreApplication::processEvents();
    EXPECT_EQ(save->geometry(), saveAt);
    EXPECT_EQ(print->geometry(), printAt);
    EXPECT_TRUE(save->isVisible());
}

TEST_F(ScanFormWindowTest, CreateScanForm_OpensTheWindowShowingTheManifest)
{
    shell::SingleWindows windows(*state);
    // The content view opens windows by id through this callback, so creating a form opens the
    // scanform window through the registry.
    shell::ContentView content(*state, [&](const QString& id) { windows.open(id); });
    content.show();
    scanFormOf(2);
    QWidget* window = windows.window(QStringLiteral("scanform"));
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    ASSERT_TRUE(showsDocument(*window));
    auto* pdf = find<PDFKitView>(*window, "scanFormPDFKitView");
    ASSERT_NE(pdf->document(), nullptr);
    EXPECT_GT(pdf->document()->pageCount(), 0);
    // With two labels the status uses the plural.
    EXPECT_EQ(find<ElidedLabel>(*window, "scanFormStatusLabel")->fullText(),
              "SCAN form ready: 2 labels — hand one printed copy to the carrier.");
}

} // namespace
} // namespace postwick::gui::scanform
