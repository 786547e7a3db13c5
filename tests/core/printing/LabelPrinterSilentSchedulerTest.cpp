// The real spooler tools against a scheduler that takes the connection and never answers:
// each must be stopped at its time limit.
#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/PosixProcessRunner.h"
#include "core/printing/LabelPrinter.h"
#include "support/RecordingFileOpener.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace postwick::printing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::IsEmpty;

// A socket on the loopback interface that listens and never accepts: the kernel completes
// each connection and the request waits unread for ever.
class SilentListener final {
public:
    SilentListener()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (m_fd < 0 || ::bind(m_fd, generic, length) != 0 || ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, generic, &length) != 0) {
            throw std::runtime_error("Could not listen on the loopback interface");
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener() { ::close(m_fd); }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    [[nodiscard]] std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    int m_fd;
    unsigned m_port = 0;
};

class LabelPrinterSilentSchedulerTest : public ::testing::Test {
protected:
    SilentListener m_scheduler;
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
