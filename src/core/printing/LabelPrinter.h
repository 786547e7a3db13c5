#pragma once

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postwick {
class SystemError;
} // namespace postwick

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

// How lpr's job reached the spooler: answered in time, or the scheduler took the job but
// answered only after lpr's time limit (the spooler's job list shows it).
enum class Handover { Answered, AnsweredLate };

// What "lpstat -r" says of the print service; NoAnswer when it, or a question that needs the
// scheduler's answer, did not finish in its limit (or could not be started).
enum class SchedulerState { Running, NotRunning, NoAnswer };

// What a document job asks of the printer beyond its queue: copies and lpr's "-o" options.
struct JobOptions {
    int copies = 1;
    std::vector<std::string> options;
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
    // The job's title begins with jobName (e.g. the tracking number).
    [[nodiscard]] std::string printLabel(std::string_view label, const std::string& zebraQueue,
                                         const std::string& documentQueue, std::string_view jobName = {}) const;
    // Throws PostwickError 1 (no queue), 2 (queue stays paused) or lpr's exit status, and
    // SystemError when lpr cannot be started or does not finish in time. When lpr runs out of
    // time the spooler's job list tells what became of the job: there, it was sent late; there
    // but only half sent, it is cancelled and the time-out thrown; unknown, PrintUnconfirmed.
    Handover printZPL(std::string_view zpl, const std::string& queue, std::string_view jobName = {}) const;
    // An empty queue opens the document in the default viewer instead; a viewer that does
    // not open it is an error (the file is kept). Time-outs as printZPL.
    Handover printPDF(std::string_view pdf, const std::string& queue, std::string_view jobName = {},
                      const JobOptions& options = {}) const;

    // Whether the print service answers, asked with the status tools' limit.
    [[nodiscard]] SchedulerState schedulerState() const;
    // The failure text for a print service that is down or silent; empty when it runs.
    [[nodiscard]] static std::string schedulerFailure(SchedulerState state);
    // "lpstat -r"'s text: it exits 0 whether the scheduler runs or not.
    [[nodiscard]] static SchedulerState schedulerStateIn(std::string_view statusText);

    // The title of a job: jobName's letters and digits (at most 22; "Postwick" when there are
    // none) and a mark of its own, short enough for lpq to show whole.
    [[nodiscard]] static std::string jobTitle(std::string_view jobName);
    // The id of the job with this title in "lpq -P <queue>"'s listing.
    [[nodiscard]] static std::optional<std::string> jobIdIn(std::string_view waitingListing, const std::string& title);
    // Whether "lpstat -l -o <queue>" shows the job still waiting for its document.
    [[nodiscard]] static bool incomingIn(std::string_view jobListing, const std::string& queue,
                                         const std::string& jobId);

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
    Handover lpr(const std::filesystem::path& file, const std::string& queue, bool raw, std::string_view jobName,
                 const JobOptions& options = {}) const;
    [[nodiscard]] Handover afterTimeOut(const std::string& queue, const std::string& title,
                                        const SystemError& timedOut) const;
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
