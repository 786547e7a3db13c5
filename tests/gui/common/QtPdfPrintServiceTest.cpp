#include "gui/common/QtPdfPrintService.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>

#include "core/platform/PosixProcessRunner.h"
#include "support/SpooledJobs.h"
#include "support/TemporaryDirectory.h"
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
    std::function<void(QPrinter&)> choose;
    bool accept = true;
    std::vector<QPrinter*> shownWith;
    std::vector<QString> titles;

    [[nodiscard]] QtPdfPrintService::DialogStep step()
    {
        return [this](QPrinter& printer, QWidget*) -> QCoro::Task<bool> {
            shownWith.push_back(&printer);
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
        return QCoro::waitFor(service.print(pdf, title, nullptr));
    }

    void toPdfFile(const fs::path& file)
    {
        dialog.choose = [file](QPrinter& printer) {
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(QString::fromStdString(file.string()));
            printer.setPageSize(QPageSize(QPageSize::Letter));
        };
    }

    test::TemporaryDirectory dir;
    ScriptedDialog dialog;
    QtPdfPrintService service{dialog.step()};
};

TEST_F(QtPdfPrintServiceTest, Print_LabelOnLetterPdf_OnePageAndTheSamePrinterNextTime)
{
    const fs::path out = dir / "out.pdf";
    toPdfFile(out);
    ASSERT_EQ(print(label4x6(), QStringLiteral("FedEx label")), PrintOutcome::Completed);
    platform::PosixProcessRunner runner;
    const std::string info = runner.run("/usr/bin/pdfinfo", {out.string()}).standardOutput;
    EXPECT_THAT(info, ContainsRegex("Pages: +1\n"));
    EXPECT_THAT(info, HasSubstr("612 x 792 pts (letter)"));

    // The second document finds the choices of the first.
    dialog.choose = nullptr;
    fs::remove(out);
    ASSERT_EQ(print(label4x6(), QStringLiteral("FedEx commercial invoice")), PrintOutcome::Completed);
    EXPECT_TRUE(fs::exists(out));
    ASSERT_EQ(dialog.shownWith.size(), 2u);
    EXPECT_EQ(dialog.shownWith[0], dialog.shownWith[1]);
    EXPECT_EQ(dialog.titles, (std::vector<QString>{"FedEx label", "FedEx commercial invoice"}));
}

TEST_F(QtPdfPrintServiceTest, Print_OfficeLaser_NewJobInItsQueue)
{
    const fs::path office = test::spooledJobsFolder("office");
    const auto before = test::spooledJobs(office);
    dialog.choose = [](QPrinter& printer) {
        printer.setOutputFormat(QPrinter::NativeFormat);
        printer.setPrinterName(QStringLiteral("Office_Laser"));
    };
    ASSERT_EQ(print(label4x6()), PrintOutcome::Completed);
    EXPECT_TRUE(test::waitForNewSpooledJob(office, before));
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
    const std::vector<Case> cases{
        {"cancelled", label4x6(), false, 1},
        {"ZPL", QByteArrayLiteral("^XA^FDnot a pdf^FS^XZ"), true, 0},
        {"empty", QByteArray(), true, 0},
    };
    const fs::path out = dir / "out.pdf";
    toPdfFile(out);
    for (const Case& c : cases) {
        dialog.accept = c.accept;
        dialog.shownWith.clear();
        EXPECT_EQ(print(c.bytes), PrintOutcome::NotPrinted) << c.what;
        EXPECT_EQ(dialog.shownWith.size(), c.dialogs) << c.what;
        EXPECT_FALSE(fs::exists(out)) << c.what;
    }
}

} // namespace
} // namespace postwick::gui
