/*
 * Checks QtPdfPrintService, which takes PDF bytes, lets a dialog step set up a QPrinter, and
 * prints through printing::LabelPrinter. Most tests replace the dialog with ScriptedDialog, which
 * records each printer it is shown and that printer's document name, then configures it or
 * cancels. The fixture wires a real PosixProcessRunner, in-memory settings and a recording file
 * opener into the spooler. The cases cover a one-page Letter PDF and the same printer reused next
 * time, and a job in the Office_Laser queue. They also cover the real print dialog's three
 * endings, and a cancel or non-PDF input that prints nothing. The last case is a CUPS server that
 * never answers, which must fail at the spooler's limit while the event loop keeps turning.
 */
#include "gui/common/QtPdfPrintService.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "core/platform/AppPaths.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/PosixProcessRunner.h"
#include "core/printing/LabelPrinter.h"
#include "support/RecordingFileOpener.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/SpooledJobs.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/LoopProbe.h"
#include "support/gui/RealDialogs.h"

namespace postwick::gui {
namespace {

namespace fs = std::filesystem;
using ::testing::ContainsRegex;
using ::testing::HasSubstr;

QByteArray label4x6()
{
    std::ifstream in(fs::path(POSTWICK_TEST_DATA_DIR) / "label-4x6.pdf", std::ios::binary);
    return QByteArray::fromStdString(std::string(std::istreambuf_iterator<char>(in), {}));
}

// What the person at the print dialog would do, scripted: the printer they pick, or Cancel.
class ScriptedDialog {
public:
    // When choose is null, the printer is left as the previous print set it up.
    std::function<void(QPrinter&)> choose;
    bool accept = true;
    // Printer addresses are kept so that tests can tell whether the same QPrinter is reused.
    std::vector<QPrinter*> shownWith;
    std::vector<QString> titles;

    [[nodiscard]] QtPdfPrintService::DialogStep step()
    {
        // The step captures this, so the ScriptedDialog must outlive the service; the fixture
        // declares dialog before service for that reason.
        return [this](QPrinter& printer, QWidget*) -> QCoro::Task<bool> {
            shownWith.push_back(&printer);
            // The document name is the title given to print.
            titles.push_back(printer.docName());
            if (choose) {
                choose(printer);
            }
            co_return accept;
        };
    }
};

class QtPdfPrintServiceTest : public ::testing::Test {
protected:
    [[nodiscard]] PrintOutcome print(const QByteArray& pdf, const QString& title = QStringLiteral("Label"))
    {
        // Blocks until the print ends, with no parent window.
        return QCoro::waitFor(service.print(pdf, title, nullptr));
    }

    void toPdfFile(const fs::path& file)
    {
        // Sends the print to a PDF file on Letter paper instead of a real printer.
        dialog.choose = [file](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(file.string()));
            printer.setPageSize(QPageSize(QPageSize::Letter));
        };
    }

    test::TemporaryDirectory dir;
    ScriptedDialog dialog;
    platform::PosixProcessRunner runner;
    platform::MemorySettings settings;
    test::RecordingFileOpener opener;
    platform::AppPaths paths{dir / "data", dir / "tmp"};
    printing::LabelPrinter spooler{runner, settings, opener, paths};
    // Members are built in declaration order, so the spooler's parts and dialog already exist when
    // the service is built.
    QtPdfPrintService service{spooler, dialog.step()};
};

// A print service that takes connections and never answers: the print fails at the status
// tools' limit, before Qt's printer or dialog could ask it anything, and the window runs on.
TEST(QtPdfPrintServiceSilentSchedulerTest, Print_SchedulerNeverAnswers_FailsAtItsLimitWithoutStalling)
{
    test::SilentListener scheduler;
    // CUPS_SERVER sends the CUPS client tools to the listener that accepts connections and never
    // replies.
    test::ScopedEnvironment server("CUPS_SERVER", scheduler.address().c_str());
    test::TemporaryDirectory dir;
    platform::PosixProcessRunner runner;
    platform::MemorySettings settings;
    test::RecordingFileOpener opener;
    platform::AppPaths paths{dir / "data", dir / "tmp"};
    // Each tool's limit is long enough that a GUI thread waiting for it would show.
    printing::LabelPrinter spooler{runner, settings, opener, paths,
                                   printing::SpoolerTimeLimits{test::LoopProbe::faultWait, test::LoopProbe::faultWait}};
    ScriptedDialog dialog;
    QtPdfPrintService service{spooler, dialog.step()};

    QElapsedTimer took;
    took.start();
    const test::LoopProbe probe;
    const PrintOutcome outcome = QCoro::waitFor(service.print(label4x6(), QStringLiteral("Label"), nullptr));
    EXPECT_EQ(outcome, PrintOutcome::failed("The print service does not answer — nothing was printed. Restart it, "
                                            "then print again."));
    // The elapsed time is at least faultWait, so the print really waited out the tool's limit.
    EXPECT_GE(took.elapsed(), test::LoopProbe::faultWait.count());
    // The event loop never paused longer than stallBound, so the wait did not happen on the GUI
    // thread.
    EXPECT_LT(probe.longestGap(), test::LoopProbe::stallBound);
    // The failure comes before the dialog step, so no printer was shown.
    EXPECT_TRUE(dialog.shownWith.empty());
}

TEST_F(QtPdfPrintServiceTest, Print_LabelOnLetterPdf_OnePageAndTheSamePrinterNextTime)
{
    const fs::path out = dir / "out.pdf";
    toPdfFile(out);
    ASSERT_EQ(print(label4x6(), QStringLiteral("FedEx label")), PrintOutcome::Completed);
    const std::string info = runner.run("/usr/bin/pdfinfo", {out.string()}).standardOutput;
    EXPECT_THAT(info, ContainsRegex("Pages: +1\n"));
    // 612 × 792 points is US Letter, the size the scripted dialog chose.
    EXPECT_THAT(info, HasSubstr("612 x 792 pts (letter)"));

    // The second document finds the choices of the first.
    dialog.choose = nullptr;
    // The output is removed so the second print must write it again.
    fs::remove(out);
    ASSERT_EQ(print(label4x6(), QStringLiteral("FedEx commercial invoice")), PrintOutcome::Completed);
    EXPECT_TRUE(fs::exists(out));
    ASSERT_EQ(dialog.shownWith.size(), 2u);
    // The same QPrinter object is shown both times, which is how the first print's choices carry
    // over.
    EXPECT_EQ(dialog.shownWith[0], dialog.shownWith[1]);
    EXPECT_EQ(dialog.titles, (std::vector<QString>{"FedEx label", "FedEx commercial invoice"}));
}

TEST_F(QtPdfPrintServiceTest, Print_OfficeLaser_NewJobInItsQueue)
{
    const fs::path office = test::spooledJobsFolder("office");
    // Jobs already in the queue's folder, so that only a newer job counts.
    const auto before = test::spooledJobs(office);
    dialog.choose = [](QPrinter& printer) {
        // Native format sends the job to the named printer's queue rather than to a file.
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QStringLiteral("Office_Laser"));
    };
    ASSERT_EQ(print(label4x6()), PrintOutcome::Completed);
    const auto job = test::waitForNewSpooledJob(office, before);
    ASSERT_TRUE(job);
    const std::string info = runner.run("/usr/bin/pdfinfo", {job->string()}).standardOutput;
    EXPECT_THAT(info, ContainsRegex("Pages: +1\n"));
}

// The real print dialog: printing goes on only once it was accepted, and a dialog that went
// away with its window counts as cancelled.
TEST(QtPdfPrintServiceDialogTest, ShowPrintDialog_AnsweredOrWindowClosed_TrueOnlyWhenAccepted)
{
    struct Case {
        test::DialogAnswer answer;
        bool expected;
    };
    const std::vector<Case> cases{
        {test::DialogAnswer::Accept, true},
        {test::DialogAnswer::Cancel, false},
        {test::DialogAnswer::CloseItsWindow, false},
    };
    for (const Case& c : cases) {
        QPrinter printer;
        // The result starts as the opposite of what is expected, so a result that was never
        // written fails.
        bool result = !c.expected;
        const bool ended = test::answerDialog<QPrintDialog, bool>(
            [&](QWidget* parent) { return QtPdfPrintService::showPrintDialog(printer, parent); }, c.answer, &result);
        ASSERT_TRUE(ended) << describe(c.answer);
        EXPECT_EQ(result, c.expected) << describe(c.answer);
    }
}

TEST_F(QtPdfPrintServiceTest, Print_CancelledOrNotAPdf_NothingPrinted)
{
    struct Case {
        std::string what;
        QByteArray bytes;
        bool accept;
        std::size_t dialogs;
    };
    // A cancelled dialog is shown once; ZPL bytes and empty input are not PDFs and never reach the
    // dialog.
    const std::vector<Case> cases{
        {"cancelled", label4x6(), false, 1},
        {"ZPL", QByteArrayLiteral("^XA^FDnot a pdf^FS^XZ"), true, 0},
        {"empty", QByteArray(), true, 0},
    };
    const fs::path out = dir / "out.pdf";
    toPdfFile(out);
    for (const Case& c : cases) {
        dialog.accept = c.accept;
        // Cleared for each case so the dialog count covers that case alone.
        dialog.shownWith.clear();
        EXPECT_EQ(print(c.bytes), PrintOutcome::NotPrinted) << c.what;
        EXPECT_EQ(dialog.shownWith.size(), c.dialogs) << c.what;
        // Nothing was printed, so the PDF output file was never created.
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
}

} // namespace
} // namespace postwick::gui
