#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postwick::platform {
class AppPaths;
class FileOpener;
class ProcessRunner;
class Settings;
} // namespace postwick::platform

namespace postwick::printing {

// How long each spooler tool may run before it is stopped: a scheduler that does not answer
// must not hang the caller. A tool stopped at its limit fails with "<tool> did not finish
// within <n> s".
struct SpoolerTimeLimits {
    std::chrono::milliseconds statusTool{std::chrono::seconds(10)}; // lpstat and cupsenable
    std::chrono::milliseconds lpr{std::chrono::seconds(30)};
};

// The system's printer driver: sends ZPL labels raw to a Zebra queue and PDF documents
// to a document queue through the print spooler's command-line tools, and lists the
// spooler's queues. It keeps no state between calls; every call blocks until the tools
// it runs have finished or have been stopped at their time limit.
class LabelPrinter final {
public:
    LabelPrinter(platform::ProcessRunner& runner, const platform::Settings& settings, platform::FileOpener& opener,
                 const platform::AppPaths& paths, SpoolerTimeLimits limits = {});

    // Every spooler destination, in lpstat's order; empty when lpstat cannot be started.
    [[nodiscard]] std::vector<std::string> queues() const;
    // The destinations whose name or device marks a Zebra printer, in lpstat's order.
    [[nodiscard]] std::vector<std::string> zebraQueues() const;

    // Sniffs the label: a PDF goes to the document queue (or the default viewer when it is
    // empty), a PNG to the default viewer, anything else to the Zebra queue as ZPL.
    // Returns the one-line status for the user; throws what printing or opening threw.
    [[nodiscard]] std::string printLabel(std::string_view label, const std::string& zebraQueue,
                                         const std::string& documentQueue) const;
    // Throws PostwickError 1 (no queue), 2 (queue stays paused) or lpr's exit status, and
    // SystemError when lpr cannot be started or does not finish in time.
    void printZPL(std::string_view zpl, const std::string& queue) const;
    // An empty queue opens the document in the default viewer instead; a viewer that does
    // not open it is an error (the file is kept).
    void printPDF(std::string_view pdf, const std::string& queue) const;

    // The built-in test label (4 × 2 inches at 203 dpi).
    [[nodiscard]] static std::string_view testZPL() noexcept;

    // The label length the first "^LL" with three to five digits declares.
    [[nodiscard]] static std::optional<int> declaredLength(std::string_view zpl);
    // Turns a ZPL stream by 180 degrees: swaps ^POI and ^PON where the stream sets an
    // orientation, else adds ^POI after every ^XA. Bytes that are not UTF-8 stay as they are.
    [[nodiscard]] static std::string rotated(std::string_view zpl);
    // What printZPL sends: an over-long label clamped (and then never rotated), else the
    // stream rotated when rotate180 is on.
    [[nodiscard]] static std::string preparedZPL(std::string_view zpl, bool rotate180);
    // The Zebra destinations among the lines of "lpstat -v".
    [[nodiscard]] static std::vector<std::string> zebraQueuesIn(std::string_view deviceListing);
    // Whether "lpstat -p <queue>" says the queue is disabled (paused).
    [[nodiscard]] static bool pausedIn(std::string_view stateListing, const std::string& queue);

private:
    [[nodiscard]] bool rotate180() const;
    [[nodiscard]] bool queueIsPaused(const std::string& queue) const;
    void tryResume(const std::string& queue) const;
    void lpr(const std::filesystem::path& file, const std::string& queue, bool raw) const;
    void openInViewer(const std::filesystem::path& file) const;
    [[nodiscard]] std::filesystem::path writeTemporaryFile(const std::string& name, std::string_view bytes) const;
    [[nodiscard]] std::optional<std::string> toolOutput(const std::string& program,
                                                        const std::vector<std::string>& arguments) const;

    platform::ProcessRunner& m_runner;
    const platform::Settings& m_settings;
    platform::FileOpener& m_opener;
    const platform::AppPaths& m_paths;
    SpoolerTimeLimits m_limits;
};

} // namespace postwick::printing
