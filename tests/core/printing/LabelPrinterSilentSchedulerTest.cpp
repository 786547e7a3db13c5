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

    // The state query times out (not paused), then lpr is stopped; the ZPL file goes, the PDF stays.
    for (const bool pdf : {false, true}) {
        SCOPED_TRACE(pdf ? "PDF" : "ZPL");
        try {
            pdf ? m_printer.printPDF("%PDF-1.4", "Office_Laser") : m_printer.printZPL("^XA^XZ", "Zebra_ZD420");
            ADD_FAILURE() << "no error";
        }
        catch (const SystemError& error) {
            EXPECT_STREQ(error.what(), "lpr did not finish within 0.3 s");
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
