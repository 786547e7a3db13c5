// What the print spooler's lpstat prints, as the printer driver reads it: the queue list,
// the device list, and the state of the queue a label is sent to.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileOpener.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/ProcessRunner.h"
#include "core/printing/LabelPrinter.h"
#include "support/ScratchFolder.h"

namespace platform = postwick::platform;
using postwick::printing::LabelPrinter;

namespace {

// Every tool prints the input; lpr accepts the job.
class EchoingRunner final : public platform::ProcessRunner {
public:
    std::string output;

    platform::ProcessResult run(const std::string&, const std::vector<std::string>&, const std::string&) override
    {
        return {.exitStatus = 0, .standardOutput = output, .standardError = {}};
    }
};

class NoOpener final : public platform::FileOpener {
public:
    bool open(const std::string&) override { return true; }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const postwick::fuzz::ScratchFolder folder;
    static const platform::AppPaths paths(folder.path() / "data", folder.path() / "tmp");
    static const platform::MemorySettings settings;
    static NoOpener opener;
    static EchoingRunner runner;
    static const LabelPrinter printer(runner, settings, opener, paths);

    runner.output.assign(reinterpret_cast<const char*>(data), size);
    (void)LabelPrinter::zebraQueuesIn(runner.output);
    (void)printer.queues();
    (void)printer.zebraQueues();
    try {
        printer.printZPL(LabelPrinter::testZPL(), "Zebra_LP2844");
    }
    catch (const postwick::PostwickError&) {
        // The queue stays paused: the user is told.
    }
    return 0;
}
