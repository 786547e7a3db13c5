// Printing against the test run's own cupsd (started by the cups fixture), whose queues
// hand every job to a backend that writes it to a file.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileOpener.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/PosixProcessRunner.h"
#include "core/printing/CommercialInvoice.h"
#include "core/printing/LabelPrinter.h"
#include "core/printing/PrintUnconfirmed.h"
#include "support/FaultTimedRunner.h"
#include "support/LateScheduler.h"
#include "support/ScopedEnvironment.h"
#include "support/SpooledJobs.h"
#include "support/TemporaryDirectory.h"

namespace postwick::printing {
namespace {

namespace fs = std::filesystem;
using test::spooledJobsFolder;
using test::waitForSpooledJob;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;

// The queues the fixture creates.
const std::string zebraQueue = "Zebra_ZD420";
// Each queue name matches one the cups fixture creates; the folders passed to spooledJobsFolder
// ("zebra", "office", "pause", "spare", "held") are where its file-writing backend puts the jobs.
const std::string documentQueue = "Office_Laser";
const std::string pauseQueue = "Zebra_Pause_Check";
const std::string spareQueue = "Zebra_disabled_spare";
const std::string heldQueue = "Zebra_Held";

// Every test here prints through a queue, so any call to open a file in a viewer means a label was
// routed the wrong way; it records a test failure and reports that opening failed.
class UnexpectedFileOpener final : public platform::FileOpener {
public:
    bool open(const std::string& path) override
    {
        ADD_FAILURE() << "opened " << path;
        return false;
    }
};

// A marker of this test's own, so that tests sharing a queue find their own job.
std::string uniqueText()
{
    // The test's own name plus the clock's current tick count, so two runs of one test, or two
    // tests on one queue, embed different text in their jobs.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    return std::string(info->name()) + "-" +
           std::to_string(std::chrono::system_clock::now().time_since_epoch().count());
}

// Runs the real LabelPrinter against the test run's cupsd through a real process runner; all
// temporary print files go under a fresh temporary directory, so each test can check that folder
// is empty afterwards.
class LabelPrinterSpoolerTest : public ::testing::Test {
protected:
    // The lpstat -p status line for the queue, which reads "disabled" while the queue is paused.
    [[nodiscard]] std::string queueState(const std::string& queue)
    {
        return m_runner.run("/usr/bin/lpstat", {"-p", queue}).standardOutput;
    }

    platform::PosixProcessRunner m_runner;
    test::TemporaryDirectory m_root;
    platform::AppPaths m_paths{m_root / "data", m_root / "tmp"};
    platform::MemorySettings m_settings;
    UnexpectedFileOpener m_opener;
    // Declared last because it holds the runner, settings, opener and paths declared above it, and
    // members are built in declaration order.
    LabelPrinter m_printer{m_runner, m_settings, m_opener, m_paths};
};

// zebraQueues is a filter over the same scheduler: the office laser must be listed among all
// queues but never among the Zebra ones.
TEST_F(LabelPrinterSpoolerTest, Queues_RealScheduler_ListsQueuesAndFindsZebras)
{
    EXPECT_THAT(m_printer.queues(), IsSupersetOf({zebraQueue, documentQueue, pauseQueue}));
    const auto zebras = m_printer.zebraQueues();
    EXPECT_THAT(zebras, IsSupersetOf({zebraQueue, pauseQueue}));
    EXPECT_THAT(zebras, Not(Contains(documentQueue)));
}

// Rotation is on by default, so "^POI" appears right after "^XA" in the spooled bytes while the
// rest arrives unchanged; the empty temp folder shows the job file was removed after lpr took it.
TEST_F(LabelPrinterSpoolerTest, PrintLabel_Zpl_ArrivesRotatedByteForByte)
{
    const std::string marker = uniqueText();
    const std::string zpl = "^XA^PW812^LL406^FO60,60^A0N,40,40^FD" + marker + "^FS^XZ";
    EXPECT_EQ(m_printer.printLabel(zpl, zebraQueue, documentQueue), "Label sent to " + zebraQueue + ".");
    const std::string expected = "^XA^POI^PW812^LL406^FO60,60^A0N,40,40^FD" + marker + "^FS^XZ";
    EXPECT_TRUE(waitForSpooledJob(spooledJobsFolder("zebra"), expected)) << "no job holding " << expected;
    EXPECT_TRUE(fs::is_empty(m_paths.tempFolder()));
}

// The first ^LL value, 1800, is above 1230, so every ^LL length is rewritten to 1218, including
// the zero-padded "01500", and no "^POI" is inserted even though rotation is switched on; the
// "\r\n" passes through unchanged.
TEST_F(LabelPrinterSpoolerTest, PrintZPL_LongLabel_ArrivesClamped)
{
    m_settings.setValue("printer.rotate180", true);
    const std::string marker = uniqueText();
    const std::string zpl = "^XA^LL1800^FD" + marker + "^FS^LL01500\r\n^XZ";
    m_printer.printZPL(zpl, zebraQueue);
    const std::string expected = "^XA^LL1218^FD" + marker + "^FS^LL1218\r\n^XZ";
    EXPECT_TRUE(waitForSpooledJob(spooledJobsFolder("zebra"), expected)) << "no job holding " << expected;
}

// An invoice PDF passed to printLabel goes to the document queue instead of the Zebra queue, byte
// for byte, and its temporary file is removed afterwards.
TEST_F(LabelPrinterSpoolerTest, PrintLabel_InvoicePdf_ArrivesOnDocumentQueue)
{
    const CommercialInvoice invoice(CommercialInvoice::Letterhead{"Spooler Test Co", {uniqueText()}});
    CommercialInvoice::Data data;
    data.invoiceNumber = uniqueText();
    data.recipient.name = "Ada Lovelace";
    data.recipient.country = "GB";
    const auto pdf = invoice.pdf(data);
    ASSERT_TRUE(pdf);
    EXPECT_EQ(m_printer.printLabel(*pdf, zebraQueue, documentQueue),
              "Shippo returned a PDF label (not ZPL) — sent to " + documentQueue + ".");
    EXPECT_TRUE(waitForSpooledJob(spooledJobsFolder("office"), *pdf));
    EXPECT_TRUE(fs::is_empty(m_paths.tempFolder()));
}

// The queue is paused for real with cupsdisable; printZPL must notice this in lpstat, resume the
// queue and only then submit, so the job still arrives.
TEST_F(LabelPrinterSpoolerTest, PrintZPL_PausedQueue_ResumedAndPrinted)
{
    const auto disabled = m_runner.run("/usr/sbin/cupsdisable", {pauseQueue});
    ASSERT_EQ(disabled.exitStatus, 0) << disabled.standardError;
    ASSERT_THAT(queueState(pauseQueue), HasSubstr("disabled"));

    const std::string zpl = "^XA^FD" + uniqueText() + "^FS^XZ";
    m_printer.printZPL(zpl, pauseQueue);

    EXPECT_THAT(queueState(pauseQueue), Not(HasSubstr("disabled")));
    EXPECT_TRUE(waitForSpooledJob(spooledJobsFolder("pause"), LabelPrinter::rotated(zpl)));
}

// The queue's name contains "disabled" but the queue is enabled; only the state word that follows
// the name may count as paused.
TEST_F(LabelPrinterSpoolerTest, PrintZPL_EnabledQueueNamedDisabled_Printed)
{
    const std::string zpl = "^XA^FD" + uniqueText() + "^FS^XZ";
    m_printer.printZPL(zpl, spareQueue);
    EXPECT_TRUE(waitForSpooledJob(spooledJobsFolder("spare"), LabelPrinter::rotated(zpl)));
}

// lpr's exit status 1 becomes the error's code, and its complaint about the unknown queue follows
// the "lpr failed: " prefix; the job file is removed even though the submission failed.
TEST_F(LabelPrinterSpoolerTest, PrintZPL_UnknownQueue_LprStatusAndText)
{
    try {
        m_printer.printZPL("^XA^XZ", "No_Such_Queue");
        FAIL() << "no error";
    }
    catch (const PostwickError& error) {
        EXPECT_EQ(error.code(), 1);
        EXPECT_THAT(error.what(), StartsWith("lpr failed: "));
        EXPECT_THAT(error.what(), HasSubstr("does not exist"));
    }
    EXPECT_TRUE(fs::is_empty(m_paths.tempFolder()));
}

} // namespace
} // namespace postwick::printing

namespace postwick::printing {
namespace {

using namespace std::chrono_literals;

// A scheduler that takes the job and answers only after lpr's limit: what the spooler's job
// list says decides the report. lpr's limit runs out once the job is where the test wants it,
// however long lpr takes to get it there on a busy machine.
class LabelPrinterLateSchedulerTest : public LabelPrinterSpoolerTest {
protected:
    // The jobs the real scheduler lists for the queue, asked past the relay.
    [[nodiscard]] std::string jobList(const std::string& queue)
    {
        return m_runner.run("/usr/bin/lpstat", {"-o", queue}).standardOutput;
    }
    // lpq lists the jobs still waiting on the queue together with their titles, which begin with
    // the tracking number, letters and digits only, then "-".
    [[nodiscard]] std::string waitingList(const std::string& queue)
    {
        return m_runner.run("/usr/bin/lpq", {"-P", queue}).standardOutput;
    }

    // Evaluated once per test, so the marker the late scheduler looks for and the ZPL that carries
    // it always agree.
    const std::string m_marker = uniqueText();
    const std::string m_zpl = "^XA^FO50,50^FD" + m_marker + "^FS^XZ";
    // Runs only /usr/bin/lpr under a fault timer that stopWhen can end early; the status tools
    // used by the test helpers go through m_runner.
    test::FaultTimedRunner m_lateRunner{"/usr/bin/lpr"};
    // The 2 s is the lpr limit quoted in the error texts below, short enough that lpr is stopped
    // while the late scheduler still withholds its answer.
    LabelPrinter m_latePrinter{m_lateRunner, m_settings, m_opener, m_paths, SpoolerTimeLimits{10s, 2s}};
};

TEST_F(LabelPrinterLateSchedulerTest, PrintLabel_JobInTheQueue_SentLate)
{
    {
        // The scheduler takes the job and stays silent past lpr's limit; with CUPS_SERVER pointing
        // at it, lpr talks to it for this block only, and lpr is stopped as soon as the job is
        // held.
        test::LateScheduler scheduler(m_marker, test::LateScheduler::Mode::AnswerLate);
        test::ScopedEnvironment server("CUPS_SERVER", scheduler.address().c_str());
        m_lateRunner.stopWhen([&] { return scheduler.holdsTheJob(); });
        EXPECT_EQ(m_latePrinter.printLabel(m_zpl, heldQueue, documentQueue, "9400 1000 0000 0000 0000 01"),
                  "Label sent to Zebra_Held (the print service answered late).");
        // The marker proves the job sent through the late scheduler is this test's own.
        EXPECT_TRUE(scheduler.sawMarker());
    }
    // The job carries its tracking number, and is whole: released, it prints.
    const std::string waiting = waitingList(heldQueue);
    // The title is the tracking number with its spaces removed, then "-"; the title runs to the
    // next blank or newline in lpq's listing.
    const auto at = waiting.find("9400100000000000000001-");
    ASSERT_NE(at, std::string::npos) << waiting;
    // jobIdIn finds the job number the listing gives for that title; lp -i takes it as
    // "queue-number".
    const auto jobId = LabelPrinter::jobIdIn(waiting, waiting.substr(at, waiting.find_first_of(" \n", at) - at));
    ASSERT_TRUE(jobId) << waiting;
    // The job waits on the held queue, so it prints only once released with -H resume.
    const auto released = m_runner.run("/usr/bin/lp", {"-i", heldQueue + "-" + *jobId, "-H", "resume"});
    ASSERT_EQ(released.exitStatus, 0) << released.standardError;
    // The printed bytes equal the rotated ZPL, so the job lpr sent was complete.
    EXPECT_TRUE(waitForSpooledJob(spooledJobsFolder("held"), LabelPrinter::rotated(m_zpl)));
    EXPECT_TRUE(fs::is_empty(m_paths.tempFolder()));
}

// The predicate also waits until the real queue no longer lists a job titled "1Z999-", so the job
// has printed before lpr is stopped and the scheduler never said whether it took it.
TEST_F(LabelPrinterLateSchedulerTest, PrintZPL_JobPrintedAndGone_UnconfirmedSaysLookBeforeReprinting)
{
    {
        test::LateScheduler scheduler(m_marker, test::LateScheduler::Mode::AnswerLate);
        test::ScopedEnvironment server("CUPS_SERVER", scheduler.address().c_str());
        // Printed and gone from the list by the time lpr is stopped.
        m_lateRunner.stopWhen(
            [&] { return scheduler.holdsTheJob() && waitingList(zebraQueue).find("1Z999-") == std::string::npos; });
        try {
            (void)m_latePrinter.printZPL(m_zpl, zebraQueue, "1Z999");
            ADD_FAILURE() << "no error";
        }
        catch (const PrintUnconfirmed& error) {
            // The message names the queue and the 2 s lpr limit and tells the user to check before
            // reprinting, because the outcome is unknown.
            EXPECT_STREQ(error.what(), "lpr did not finish within 2 s and the print service did not say whether it "
                                       "took the job: it may have printed on Zebra_ZD420 — look at the printer "
                                       "before you reprint.");
        }
    }
    // It did print: reprinting on a "failed" would have printed it twice.
    EXPECT_TRUE(waitForSpooledJob(spooledJobsFolder("zebra"), LabelPrinter::rotated(m_zpl)));
}

TEST_F(LabelPrinterLateSchedulerTest, PrintZPL_JobHalfSent_CancelledAndFailed)
{
    {
        // StopHalfway makes the scheduler stop once part of the job has arrived, so the job is
        // provably incomplete rather than unconfirmed.
        test::LateScheduler scheduler(m_marker, test::LateScheduler::Mode::StopHalfway);
        test::ScopedEnvironment server("CUPS_SERVER", scheduler.address().c_str());
        m_lateRunner.stopWhen([&] { return scheduler.holdsTheJob(); });
        try {
            (void)m_latePrinter.printZPL(m_zpl, zebraQueue, "1Z998");
            // On failure, the long job listing shows what the queue holds.
            ADD_FAILURE() << "no error; " << m_runner.run("/usr/bin/lpstat", {"-l", "-o", zebraQueue}).standardOutput;
        }
        catch (const PrintUnconfirmed& error) {
            // An incomplete job must not be reported as possibly printed.
            ADD_FAILURE() << error.what();
        }
        catch (const SystemError& error) {
            // Only the plain timeout text is expected, without the "may have printed" advice.
            EXPECT_STREQ(error.what(), "lpr did not finish within 2 s");
        }
        EXPECT_TRUE(scheduler.sawMarker());
        // Cancelled while the scheduler still waited for the rest.
        EXPECT_THAT(waitingList(zebraQueue), Not(HasSubstr("1Z998-")));
    }
    // Checked again against the real scheduler once CUPS_SERVER is restored, so no partial job
    // titled "1Z998-" is left on the Zebra queue.
    EXPECT_THAT(waitingList(zebraQueue), Not(HasSubstr("1Z998-")));
    EXPECT_TRUE(fs::is_empty(m_paths.tempFolder()));
}

} // namespace
} // namespace postwick::printing
