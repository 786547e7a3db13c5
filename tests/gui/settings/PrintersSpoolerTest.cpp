// The printers section against the test run's own cupsd (the "cups" fixture).
#include <cstdlib>
#include <memory>
#include <string>

#include <QCoro/QCoroTask>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/platform/AppPaths.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/PosixProcessRunner.h"
#include "core/printing/LabelPrinter.h"
#include "gui/settings/PrintersModel.h"
#include "gui/settings/PrintersSection.h"
#include "support/RecordingFileOpener.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/SpooledJobs.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/EventWaits.h"
#include "support/gui/LoopProbe.h"

namespace postwick::gui::settings {
namespace {

using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::IsSupersetOf;

// Runs the real lpstat and lpr against whichever scheduler the environment names, so results
// depend on the fixture's spooler.
class PrintersSpoolerTest : public ::testing::Test {
protected:
    platform::PosixProcessRunner runner;
    test::TemporaryDirectory folder;
    platform::AppPaths paths{folder / "data", folder / "tmp"};
    platform::MemorySettings settings;
    test::RecordingFileOpener opener;
    printing::LabelPrinter printer{runner, settings, opener, paths};
    PrintersModel model{printer, settings};
};

TEST_F(PrintersSpoolerTest, RealListing_SelectThenTheZebraQueues)
{
    PrintersSection section(model);
    QCoro::waitFor(model.refreshPrinters());
    auto* picker = section.findChild<QComboBox*>(QStringLiteral("zebraQueueComboBox"));
    QStringList entries;
    for (int i = 0; i < picker->count(); ++i) {
        entries.append(picker->itemText(i));
    }
    ASSERT_FALSE(entries.isEmpty());
    // The fixture's spooler holds several Zebra queues, so the picker appears and starts with the
    // select entry.
    EXPECT_EQ(entries.front(), QStringLiteral("— select —"));
    EXPECT_THAT(entries, IsSupersetOf({QStringLiteral("Zebra_ZD420"), QStringLiteral("Zebra_Pause_Check")}));
    EXPECT_THAT(entries, ::testing::Not(Contains(QStringLiteral("Office_Laser"))));
    // With nothing stored beforehand, the refresh stores a Zebra queue.
    EXPECT_FALSE(model.zebraQueue().isEmpty());
}

TEST_F(PrintersSpoolerTest, PrintTest_TheTestLabelArrivesRotatedOrAsWritten)
{
    settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    QCoro::waitFor(model.refreshPrinters());
    const std::string label(printing::LabelPrinter::testZPL());
    // Folder in which waitForSpooledJob looks for a job with the given bytes.
    const auto jobs = test::spooledJobsFolder("zebra");
    // Each job is found by its bytes: the unturned one first, so the turned job of another
    // run of this test cannot be taken for it.
    model.setRotate180(false);
    QCoro::waitFor(model.printTest());
    // The sent status is set once lpr returns, before the job is seen in the folder.
    EXPECT_EQ(model.printTestStatus(), PrintersModel::testSentText);
    EXPECT_TRUE(test::waitForSpooledJob(jobs, label));
    model.setRotate180(true);
    QCoro::waitFor(model.printTest());
    EXPECT_EQ(model.printTestStatus(), PrintersModel::testSentText);
    // The expected rotated job inserts "^POI" after "^XA" and keeps the label past its
    // "^XA^PW812^LL406" prefix, so the label must begin with that prefix.
    EXPECT_TRUE(
        test::waitForSpooledJob(jobs, "^XA^POI^PW812^LL406" + label.substr(std::string("^XA^PW812^LL406").size())));
}

TEST_F(PrintersSpoolerTest, NobodyServesTheSocket_StoredQueueKeptNotFoundPrintTestEnabled)
{
    // CUPS_SERVER names a socket path inside the temporary folder that nothing serves.
    const test::ScopedEnvironment server("CUPS_SERVER", (folder / "nobody.sock").c_str());
    settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    PrintersSection section(model);
    QCoro::waitFor(model.refreshPrinters());
    EXPECT_EQ(settings.stringValue("printer.zebraQueue"), "Zebra_ZD420");
    auto* picker = section.findChild<QComboBox*>(QStringLiteral("zebraQueueComboBox"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Zebra_ZD420 (not found)"));
    // Print test stays enabled because a queue is stored, though the listing could not find it.
    EXPECT_TRUE(section.findChild<QPushButton*>(QStringLiteral("printTestPushButton"))->isEnabled());
}

TEST_F(PrintersSpoolerTest, PrintTest_SchedulerNeverAnswers_WindowStaysLiveAndTellsTheTimeLimit)
{
    const test::SilentListener scheduler;
    // Tools are pointed at a listener that, per this test's name, never answers.
    const test::ScopedEnvironment server("CUPS_SERVER", scheduler.address().c_str());
    // Each tool's limit is long enough that a GUI thread waiting for it would show.
    const printing::LabelPrinter slowPrinter{
        runner, settings, opener, paths, {test::LoopProbe::faultWait, test::LoopProbe::faultWait}};
    PrintersModel slowModel{slowPrinter, settings};
    settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    PrintersSection section(slowModel);
    auto* button = section.findChild<QPushButton*>(QStringLiteral("printTestPushButton"));
    // Counts event-loop turns from here on; enough turns and no long gap show the GUI thread never
    // blocked on the tools.
    const test::LoopProbe probe;
    button->click();
    // The button is disabled while the test job is in flight and re-enabled once it ends.
    EXPECT_FALSE(button->isEnabled());
    ASSERT_TRUE(test::waitForEvent([&] { return !slowModel.printingTest(); }));
    EXPECT_GE(probe.turns(), test::LoopProbe::liveTurns);
    EXPECT_LT(probe.longestGap(), test::LoopProbe::stallBound);
    // The status tells the user the outcome is unknown because lpr ran out of time and the print
    // service gave no answer.
    const QString unconfirmed = QStringLiteral("lpr did not finish within 6 s and the print service did not say "
                                               "whether it took the job: it may have printed on Zebra_ZD420 — look "
                                               "at the printer before you reprint.");
    EXPECT_EQ(slowModel.printTestStatus(), unconfirmed);
    EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("printTestStatusLabel"))->text(), unconfirmed);
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(PrintersSpoolerTest, Refresh_SchedulerNeverAnswers_WindowStaysLiveAndTheStoredQueueStays)
{
    const test::SilentListener scheduler;
    const test::ScopedEnvironment server("CUPS_SERVER", scheduler.address().c_str());
    // Each tool's limit is long enough that a GUI thread waiting for it would show.
    const printing::LabelPrinter slowPrinter{
        runner, settings, opener, paths, {test::LoopProbe::faultWait, test::LoopProbe::faultWait}};
    PrintersModel slowModel{slowPrinter, settings};
    settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    const test::LoopProbe probe;
    QCoro::waitFor(slowModel.refreshPrinters());
    // Both listings waited out lpstat's limit while the timer kept firing.
    EXPECT_GE(probe.turns(), test::LoopProbe::liveTurns);
    EXPECT_LT(probe.longestGap(), test::LoopProbe::stallBound);
    // The failed listing leaves no queues, yet the stored Zebra queue is still reported.
    EXPECT_TRUE(slowModel.queues().isEmpty());
    EXPECT_EQ(slowModel.zebraQueue(), QStringLiteral("Zebra_ZD420"));
}

TEST_F(PrintersSpoolerTest, PrintTest_PageGoneWhileLprWaits_EndsWithoutIt)
{
    const test::SilentListener scheduler;
    const test::ScopedEnvironment server("CUPS_SERVER", scheduler.address().c_str());
    // Short limits keep lpr waiting only briefly before the task ends.
    const printing::LabelPrinter slowPrinter{runner, settings, opener, paths, {200ms, 300ms}};
    settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    auto page = std::make_unique<PrintersModel>(slowPrinter, settings);
    // The task is kept apart from the model so it can outlive it.
    QCoro::Task<> printing = page->printTest();
    // Signed out: the settings page goes while lpr waits (ASan run).
    page.reset();
    // Awaits the task after its model is destroyed; the test only requires this to finish, with
    // ASan reporting any use of the freed model.
    QCoro::waitFor(std::move(printing));
}

} // namespace
} // namespace postwick::gui::settings
