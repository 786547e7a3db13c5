// The real spooler tools against a scheduler that takes the connection and never answers:
// each must be stopped at its time limit.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/PosixProcessRunner.h"
#include "core/printing/LabelPrinter.h"
#include "core/printing/PrintUnconfirmed.h"
#include "support/RecordingFileOpener.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/TemporaryDirectory.h"

namespace postwick::printing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

class LabelPrinterSilentSchedulerTest : public ::testing::Test {
protected:
    test::SilentListener m_scheduler;
    test::ScopedEnvironment m_server{"CUPS_SERVER", m_scheduler.address().c_str()};
    platform::PosixProcessRunner m_runner;
    test::TemporaryDirectory m_root;
    platform::AppPaths m_paths{m_root / "data", m_root / "tmp"};
    platform::MemorySettings m_settings;
    test::RecordingFileOpener m_opener;
    LabelPrinter m_printer{m_runner, m_settings, m_opener, m_paths, SpoolerTimeLimits{200ms, 300ms}};
};

TEST_F(LabelPrinterSilentSchedulerTest, EveryTool_SchedulerNeverAnswers_StoppedAtItsLimit)
{
    // The listings time out to empty.
    EXPECT_THAT(m_printer.queues(), IsEmpty());
    EXPECT_THAT(m_printer.zebraQueues(), IsEmpty());

    // The state query times out (not paused), then lpr is stopped, and so is the question
    // whether the scheduler took the job: it may have. The ZPL file goes, the PDF stays.
    for (const bool pdf : {false, true}) {
        const std::string queue = pdf ? "Office_Laser" : "Zebra_ZD420";
        SCOPED_TRACE(queue);
        try {
            (void)(pdf ? m_printer.printPDF("%PDF-1.4", queue) : m_printer.printZPL("^XA^XZ", queue));
            ADD_FAILURE() << "no error";
        }
        catch (const PrintUnconfirmed& error) {
            EXPECT_EQ(error.what(), "lpr did not finish within 0.3 s and the print service did not say whether it "
                                    "took the job: it may have printed on " +
                                        queue + " — look at the printer before you reprint.");
        }
    }
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(m_paths.tempFolder())) {
        left.push_back(entry.path().filename().string());
    }
    EXPECT_THAT(left, ElementsAre(EndsWith(".pdf")));
    // Every tool was ended and reaped.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_THAT(m_opener.opened(), IsEmpty());
}

} // namespace
} // namespace postwick::printing

namespace postwick::printing {
namespace {

// A print service that is not running: lpr says the queue does not exist, which would send
// the clerk looking for a printer that is there.
TEST(LabelPrinterStoppedSchedulerTest, PrintLabel_SchedulerNotRunning_SaysSoInsteadOfNoSuchQueue)
{
    test::TemporaryDirectory root;
    const std::string socket = (root / "cups.sock").string();
    test::ScopedEnvironment server("CUPS_SERVER", socket.c_str());
    platform::PosixProcessRunner runner;
    platform::AppPaths paths{root / "data", root / "tmp"};
    platform::MemorySettings settings;
    test::RecordingFileOpener opener;
    LabelPrinter printer{runner, settings, opener, paths};

    EXPECT_EQ(printer.schedulerState(), SchedulerState::NotRunning);
    for (const std::string label : {"^XA^XZ", "%PDF-1.4"}) {
        SCOPED_TRACE(label);
        try {
            (void)printer.printLabel(label, "Zebra_ZD420", "Office_Laser");
            ADD_FAILURE() << "no error";
        }
        catch (const PostwickError& error) {
            EXPECT_NE(error.code(), 0);
            EXPECT_STREQ(error.what(), "The print service is not running — start it, then print again.");
        }
    }
}

} // namespace
} // namespace postwick::printing
