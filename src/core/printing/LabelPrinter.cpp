/*
 * Sends labels and documents to the print spooler through its command-line tools, which
 * ProcessRunner runs with time limits from SpoolerTimeLimits. printLabel tells PDF, PNG and
 * label-language input apart by their first bytes: PDFs go to printPDF, PNGs to the viewer, and
 * everything else to printZPL. printZPL resumes a paused queue, clamps and rotates the stream,
 * writes it to a private temporary file and hands that file to lpr. When lpr times out,
 * afterTimeOut asks lpq and lpstat whether the job arrived, half arrived or vanished, and turns
 * the answer into a late handover, a cancellation or an unconfirmed print. The static parsers that
 * end in In read tool output and keep no state.
 */
#include "core/printing/LabelPrinter.h"

#include <algorithm>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/FileOpener.h"
#include "core/platform/ProcessRunner.h"
#include "core/platform/Settings.h"
#include "core/platform/ToolTimedOut.h"
#include "core/printing/PrintUnconfirmed.h"
#include "core/text/Case.h"
#include "core/text/Characters.h"
#include "core/text/Regex.h"
#include "core/text/Trim.h"
#include "core/text/Uuid.h"

namespace postwick::printing {
namespace {

namespace fs = std::filesystem;

// Absolute paths, so the tools are not looked up through PATH.
constexpr const char* lpstatPath = "/usr/bin/lpstat";
constexpr const char* cupsenablePath = "/usr/sbin/cupsenable";
constexpr const char* lprPath = "/usr/bin/lpr";
constexpr const char* lpqPath = "/usr/bin/lpq";
constexpr const char* cancelPath = "/usr/bin/cancel";

// lpq shows at most 31 characters of a title.
constexpr std::size_t longestJobName = 22;
// The UUID prefix after the dash: 22 name characters, 1 dash and 8 of these make a title of at
// most 31 characters, all of which lpq shows.
constexpr std::size_t jobMarkLength = 8;

constexpr std::string_view testLabel =
    "^XA^PW812^LL406^FO60,60^A0N,60,60^FDPostwick^FS^FO60,150^A0N,40,40^FDZebra test print OK^FS"
    "^FO60,220^A0N,30,30^FDIf you can read this, ZPL printing works.^FS^XZ";

// Longer labels are cut to what the printer's media holds.
constexpr int longestUnclampedLength = 1230;
constexpr std::string_view clampedLength = "^LL1218";

// Matched as lower-case substrings of a queue's name plus its device URI, so "zd4" also matches
// any longer model code that begins with it, in either part.
constexpr std::string_view zebraMarkers[] = {"zebra", "ztc", "zpl", "gk420", "gx420",
                                             "zd4",   "zd6", "zp4", "zt2",   "zt4"};

const text::Regex& lengthCommand()
{
    // A function-local static is built once, on first use, and C++ makes that initialisation
    // thread-safe.
    static const text::Regex regex("\\^LL([0-9]{3,5})");
    return regex;
}

const text::Regex& deviceLine()
{
    // The line shape of lpstat -v: group 1 is the queue name up to the first colon, group 2 the
    // device URI.
    static const text::Regex regex("^device for ([^:]+): (.*)$");
    return regex;
}

// Output that is not valid UTF-8 becomes "", so callers see an empty listing rather than a missing
// one.
std::string utf8OrEmpty(std::string bytes)
{
    return text::isValidUtf8(bytes) ? std::move(bytes) : std::string{};
}

// Splits on "\n" and drops empty lines, so "a\n\nb\n" gives "a" and "b". The loop runs while start
// <= size, so a last line without a final newline still counts; "\r" is kept.
std::vector<std::string> nonEmptyLines(std::string_view text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        if (end > start) {
            lines.emplace_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return lines;
}

// A queue name is one argument of the spooler's tools; one that begins with "-" would be
// read as an option.
void requireUsableQueueName(const std::string& queue)
{
    if (queue.starts_with("-")) {
        throw Error("The printer queue name “" + queue + "” can’t be used: a queue name may not begin with “-”.");
    }
}

// Splits on runs of blanks and tabs, so leading and trailing whitespace produce no empty fields
// and every field is non-empty.
std::vector<std::string> words(std::string_view line)
{
    std::vector<std::string> found;
    std::size_t at = 0;
    while (at < line.size()) {
        const std::size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string_view::npos) {
            break;
        }
        const std::size_t end = std::min(line.find_first_of(" \t", start), line.size());
        found.emplace_back(line.substr(start, end - start));
        at = end;
    }
    return found;
}

// Added to the user's message when lpr timed out but the job was found fully received.
std::string lateNote(Handover handover)
{
    return handover == Handover::AnsweredLate ? " (the print service answered late)" : "";
}

} // namespace

LabelPrinter::LabelPrinter(platform::ProcessRunner& runner, const platform::Settings& settings,
                           platform::FileOpener& opener, const platform::AppPaths& paths, SpoolerTimeLimits limits)
    : m_runner(runner)
    , m_settings(settings)
    , m_opener(opener)
    , m_paths(paths)
    , m_limits(limits)
{
}

// A view of a constant with static storage, valid for the whole run of the program.
std::string_view LabelPrinter::testZPL() noexcept
{
    return testLabel;
}

// Returns nothing when the tool could not run or timed out (both are SystemError), and "" for
// output that is not UTF-8. The exit status is not looked at, so a tool that fails but prints
// still yields its output.
std::optional<std::string> LabelPrinter::toolOutput(const std::string& program,
                                                    const std::vector<std::string>& arguments) const
{
    // A listing that times out counts as empty, as one whose tool cannot be started.
    try {
        return utf8OrEmpty(m_runner.run(program, arguments, {}, m_limits.statusTool).standardOutput);
    }
    catch (const SystemError&) {
        return std::nullopt;
    }
}

// lpstat -e lists one destination name per line.
std::vector<std::string> LabelPrinter::queues() const
{
    const auto listing = toolOutput(lpstatPath, {"-e"});
    return listing ? nonEmptyLines(*listing) : std::vector<std::string>{};
}

// lpstat -v lists each queue's device; zebraQueuesIn keeps those whose name or device mentions a
// marker.
std::vector<std::string> LabelPrinter::zebraQueues() const
{
    const auto listing = toolOutput(lpstatPath, {"-v"});
    return listing ? zebraQueuesIn(*listing) : std::vector<std::string>{};
}

// Each "device for" line is checked against the markers, and a queue is listed once, at the first
// marker found, in listing order. Lines of any other form are skipped.
std::vector<std::string> LabelPrinter::zebraQueuesIn(std::string_view deviceListing)
{
    std::vector<std::string> found;
    for (const std::string& line : nonEmptyLines(deviceListing)) {
        const auto match = deviceLine().firstMatch(line);
        if (!match) {
            continue;
        }
        const std::string name = text::trimmed(match->group(1));
        const std::string described = text::lower(name + " " + match->group(2));
        for (std::string_view marker : zebraMarkers) {
            if (described.find(marker) != std::string::npos) {
                found.push_back(name);
                break;
            }
        }
    }
    return found;
}

// Reads only the first ^LL followed by three to five digits; an ^LL with fewer digits is not
// matched.
std::optional<int> LabelPrinter::declaredLength(std::string_view zpl)
{
    const auto match = lengthCommand().firstMatch(zpl);
    if (!match) {
        return std::nullopt;
    }
    return std::stoi(match->group(1));
}

std::string LabelPrinter::rotated(std::string_view zpl)
{
    // Bytes that are not valid UTF-8 pass through unrotated.
    if (!text::isValidUtf8(zpl)) {
        return std::string(zpl);
    }
    constexpr std::string_view inverted = "^POI";
    constexpr std::string_view normal = "^PON";
    std::string result;
    result.reserve(zpl.size() + 16);
    // For example "^XA^POI^FD..^XZ" becomes "^XA^PON^FD..^XZ", so a stream that sets its own
    // orientation gets the opposite one.
    if (zpl.find(inverted) != std::string_view::npos || zpl.find(normal) != std::string_view::npos) {
        // The stream sets its own orientation: exchange the two commands in one pass.
        for (std::size_t i = 0; i < zpl.size();) {
            const std::string_view here = zpl.substr(i);
            if (here.starts_with(inverted)) {
                result += normal;
                i += inverted.size();
            }
            else if (here.starts_with(normal)) {
                result += inverted;
                i += normal.size();
            }
            else {
                result += zpl[i++];
            }
        }
        return result;
    }
    // With no orientation command, ^POI goes after every ^XA, so each format in a multi-format
    // stream is turned: "^XA…^XZ^XA…^XZ" becomes "^XA^POI…^XZ^XA^POI…^XZ". Text with no ^XA is
    // copied unchanged.
    constexpr std::string_view formatStart = "^XA";
    std::size_t from = 0;
    for (std::size_t at = zpl.find(formatStart); at != std::string_view::npos; at = zpl.find(formatStart, from)) {
        result.append(zpl.substr(from, at + formatStart.size() - from));
        result += inverted;
        from = at + formatStart.size();
    }
    result.append(zpl.substr(from));
    return result;
}

std::string LabelPrinter::preparedZPL(std::string_view zpl, bool rotate180)
{
    if (text::isValidUtf8(zpl)) {
        // The first ^LL decides. Above 1230, every ^LL with three to five digits is replaced, so
        // "^LL1800" becomes "^LL1218", while "^LL406" stays as it is.
        if (const auto length = declaredLength(zpl); length && *length > longestUnclampedLength) {
            static const text::Regex anyLength("\\^LL[0-9]{3,5}");
            return anyLength.replaceAll(zpl, clampedLength);
        }
    }
    return rotate180 ? rotated(zpl) : std::string(zpl);
}

bool LabelPrinter::rotate180() const
{
    // An unset setting counts as true, so labels are rotated unless the setting says otherwise.
    return m_settings.boolValue("printer.rotate180").value_or(true);
}

bool LabelPrinter::pausedIn(std::string_view stateListing, const std::string& queue)
{
    // "printer <queue> disabled since …" or "printer <queue> is idle.  enabled since …", then
    // the state message on lines of its own: only the word after the queue's name tells,
    // as a queue's name or message may well say "disabled". Queue names ignore case.
    const std::string lead = text::lower("printer " + queue + " ");
    // The first line that starts with the lead decides, and the lead's trailing blank keeps queue
    // "label" from matching a line for "label2". "printer Label disabled since …" gives true;
    // "printer label is idle.  enabled since …" gives false.
    for (const std::string& line : nonEmptyLines(stateListing)) {
        const std::string lowered = text::lower(line);
        if (lowered.starts_with(lead)) {
            const std::string_view state = std::string_view(lowered).substr(lead.size());
            return state == "disabled" || state.starts_with("disabled ");
        }
    }
    // A queue missing from the listing counts as not paused.
    return false;
}

bool LabelPrinter::queueIsPaused(const std::string& queue) const
{
    const auto state = toolOutput(lpstatPath, {"-p", queue});
    // When lpstat cannot be run, the queue counts as not paused and printing goes on to lpr.
    return state && pausedIn(*state, queue);
}

void LabelPrinter::tryResume(const std::string& queue) const
{
    try {
        (void)m_runner.run(cupsenablePath, {queue}, {}, m_limits.statusTool);
    }
    catch (const SystemError&) {
        // Whether the queue resumed is asked of the spooler afterwards.
    }
}

// Keeps at most 22 ASCII letters and digits, so the title is a single field of lpq's
// blank-separated listing that jobIdIn can compare. "Order #12 (gift)" gives "Order12gift-" plus
// eight UUID characters; with nothing kept the name is Postwick.
std::string LabelPrinter::jobTitle(std::string_view jobName)
{
    std::string name;
    for (const char c : jobName) {
        const bool letterOrDigit = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (letterOrDigit && name.size() < longestJobName) {
            name += c;
        }
    }
    return (name.empty() ? "Postwick" : name) + "-" + text::newUuid().substr(0, jobMarkLength);
}

std::optional<std::string> LabelPrinter::jobIdIn(std::string_view waitingListing, const std::string& title)
{
    // "<rank> <owner> <job id> <title> <size> bytes", after a line on the queue's state.
    for (const std::string& line : nonEmptyLines(waitingListing)) {
        const std::vector<std::string> fields = words(line);
        // Fields count from 0: the job id is the third word and the title the fourth, and the id
        // must be all digits.
        if (fields.size() >= 4 && fields[3] == title &&
            fields[2].find_first_not_of("0123456789") == std::string::npos) {
            return fields[2];
        }
    }
    return std::nullopt;
}

bool LabelPrinter::incomingIn(std::string_view jobListing, const std::string& queue, const std::string& jobId)
{
    // "<queue>-<id> <owner> <size> <date>", then indented lines of its status and alerts.
    const std::string job = text::lower(queue + "-" + jobId);
    // inJob carries over from a header line to the indented lines under it and is reset at each
    // new header.
    bool inJob = false;
    for (const std::string& line : nonEmptyLines(jobListing)) {
        // nonEmptyLines never yields an empty line, so front() always has a character to read.
        if (line.front() != ' ' && line.front() != '\t') {
            const std::vector<std::string> fields = words(line);
            // Both sides are compared in lower case, as queue names ignore case.
            inJob = !fields.empty() && text::lower(fields[0]) == job;
        }
        else if (inJob && line.find("job-incoming") != std::string::npos) {
            return true;
        }
    }
    return false;
}

SchedulerState LabelPrinter::schedulerStateIn(std::string_view statusText)
{
    if (statusText.find("scheduler is running") != std::string_view::npos) {
        return SchedulerState::Running;
    }
    // Output naming neither phrase, an empty string included, is NoAnswer.
    return statusText.find("scheduler is not running") != std::string_view::npos ? SchedulerState::NotRunning
                                                                                 : SchedulerState::NoAnswer;
}

SchedulerState LabelPrinter::schedulerState() const
{
    // An lpstat that fails or times out gives NoAnswer, as does output that names neither state.
    const auto status = toolOutput(lpstatPath, {"-r"});
    const SchedulerState state = status ? schedulerStateIn(*status) : SchedulerState::NoAnswer;
    if (state != SchedulerState::Running) {
        return state;
    }
    // "-r" only connects: a scheduler that takes the connection and never answers passes it.
    // Asking for the default destination, as the print dialog does first, needs an answer.
    return toolOutput(lpstatPath, {"-d"}) ? SchedulerState::Running : SchedulerState::NoAnswer;
}

// Empty text for Running; otherwise the message shown to the clerk.
std::string LabelPrinter::schedulerFailure(SchedulerState state)
{
    switch (state) {
    case SchedulerState::Running:
        return {};
    case SchedulerState::NotRunning:
        return "The print service is not running — start it, then print again.";
    case SchedulerState::NoAnswer:
        break;
    }
    return "The print service does not answer — nothing was printed. Restart it, then print again.";
}

Handover LabelPrinter::lpr(const fs::path& file, const std::string& queue, bool raw, std::string_view jobName,
                           const JobOptions& options) const
{
    // afterTimeOut searches lpq's listing for this exact title, so the same string must go to
    // both.
    const std::string title = jobTitle(jobName);
    std::vector<std::string> arguments{"-P", queue, "-T", title};
    if (raw) {
        // raw asks the spooler to pass the file to the printer unfiltered; only printZPL asks for
        // it.
        arguments.insert(arguments.end(), {"-o", "raw"});
    }
    // The spooler prints one copy by default, so -# is added only for two or more.
    if (options.copies > 1) {
        arguments.insert(arguments.end(), {"-#", std::to_string(options.copies)});
    }
    for (const std::string& option : options.options) {
        arguments.insert(arguments.end(), {"-o", option});
    }
    // The file path goes last, after every option.
    arguments.push_back(file.string());
    platform::ProcessResult result;
    try {
        result = m_runner.run(lprPath, arguments, {}, m_limits.lpr);
    }
    catch (const platform::ToolTimedOut& timedOut) {
        // afterTimeOut either returns AnsweredLate or throws, so a timeout never reaches the
        // exit-status check below.
        return afterTimeOut(queue, title, timedOut);
    }
    if (result.exitStatus != 0) {
        // With the scheduler down lpr says the queue does not exist, which sends the clerk
        // looking for a printer that is there.
        if (schedulerState() == SchedulerState::NotRunning) {
            throw PostwickError(result.exitStatus, schedulerFailure(SchedulerState::NotRunning));
        }
        // The exit status is carried in the error; standard error that is not UTF-8 leaves only
        // "lpr failed: ".
        throw PostwickError(result.exitStatus, "lpr failed: " + utf8OrEmpty(result.standardError));
    }
    return Handover::Answered;
}

Handover LabelPrinter::afterTimeOut(const std::string& queue, const std::string& title,
                                    const SystemError& timedOut) const
{
    // The scheduler may have taken the job and only been slow to say so: a job that printed
    // must not be reported as failed, or the clerk prints the label twice.
    const std::string unconfirmed = std::string(timedOut.what()) +
                                    " and the print service did not say whether it took the job: it may have printed "
                                    "on " +
                                    queue + " — look at the printer before you reprint.";
    // Looks for this job's exact title among the waiting jobs; a job already printed and removed
    // is not listed.
    const auto waiting = toolOutput(lpqPath, {"-P", queue});
    const auto jobId = waiting ? jobIdIn(*waiting, title) : std::nullopt;
    if (!jobId) {
        // Printed and gone from the list, or never taken: no one can tell which.
        throw PrintUnconfirmed(unconfirmed);
    }
    const auto jobs = toolOutput(lpstatPath, {"-l", "-o", queue});
    if (!jobs) {
        throw PrintUnconfirmed(unconfirmed);
    }
    // The job is listed and not still receiving data, so the scheduler holds all of it.
    if (!incomingIn(*jobs, queue, *jobId)) {
        return Handover::AnsweredLate;
    }
    // Half sent: the rest never comes, and the job would hold the queue until the scheduler
    // gave up on it.
    std::optional<platform::ProcessResult> cancelled;
    try {
        // The job is named as queue-id, the form lpstat -o lists.
        cancelled = m_runner.run(cancelPath, {queue + "-" + *jobId}, {}, m_limits.statusTool);
    }
    catch (const SystemError&) { // NOLINT(bugprone-empty-catch): told below as unconfirmed
    }
    // A cancel that could not run, or that exited non-zero, leaves the job's fate unknown.
    if (!cancelled || cancelled->exitStatus != 0) {
        throw PrintUnconfirmed(unconfirmed);
    }
    // The cancel went through, so nothing printed, and the timeout is raised again with its own
    // message instead of as unconfirmed.
    throw platform::ToolTimedOut(timedOut.what());
}

void LabelPrinter::openInViewer(const fs::path& file) const
{
    // The file stays either way: the viewer reads it after this returns, and after a failure
    // the user can still find it.
    if (!m_opener.open(file.string())) {
        throw SystemError("Could not open " + file.string() + " in the default viewer.");
    }
}

fs::path LabelPrinter::writeTemporaryFile(const std::string& name, std::string_view bytes) const
{
    // The file holds a customer's address: created new (never through an existing name
    // or link), readable by this user only, in the user's private temporary folder.
    const fs::path path = m_paths.tempFolder() / name;
    // O_EXCL fails if the name exists, O_NOFOLLOW if it is a symbolic link, and O_CLOEXEC keeps
    // the descriptor out of child processes such as lpr; mode 0600 gives read and write to the
    // owner only.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw SystemError("Could not create " + path.string() + ": " + std::system_category().message(errno));
    }
    int failure = 0;
    // write may take fewer bytes than asked. The loop goes on from where it stopped, retries on
    // EINTR, and stops at the first other error.
    for (std::size_t written = 0; written < bytes.size() && failure == 0;) {
        const ssize_t count = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (count >= 0) {
            written += static_cast<std::size_t>(count);
        }
        else if (errno != EINTR) {
            failure = errno;
        }
    }
    // A close error counts only when the writes succeeded, so the first errno is the one reported.
    if (::close(fd) != 0 && failure == 0) {
        failure = errno;
    }
    // A partly written file is unlinked before the error is raised, so no broken file is left
    // behind.
    if (failure != 0) {
        ::unlink(path.c_str());
        throw SystemError("Could not write " + path.string() + ": " + std::system_category().message(failure));
    }
    return path;
}

Handover LabelPrinter::printZPL(std::string_view zpl, const std::string& queue, std::string_view jobName) const
{
    // An empty queue is error 1; a queue still paused after one resume attempt is error 2.
    if (queue.empty()) {
        throw PostwickError(1, "No Zebra printer queue selected in Settings.");
    }
    requireUsableQueueName(queue);
    // One resume attempt, then a second look; a queue that cannot be queried counts as not paused
    // both times.
    if (queueIsPaused(queue)) {
        tryResume(queue);
        if (queueIsPaused(queue)) {
            throw PostwickError(2, "The Zebra queue “" + queue +
                                       "” is PAUSED in macOS and is holding jobs. Open System Settings → Printers & "
                                       "Scanners → " +
                                       queue + " and press Resume.");
        }
    }
    // A fresh UUID per file gives each print its own name, as writeTemporaryFile refuses a name
    // that exists.
    const fs::path file = writeTemporaryFile("postwick-" + text::newUuid() + ".zpl", preparedZPL(zpl, rotate180()));
    Handover handover{};
    // The file is removed whether lpr returns or throws, PrintUnconfirmed and ToolTimedOut from
    // afterTimeOut included; the exception is then rethrown as it was.
    try {
        handover = lpr(file, queue, true, jobName);
    }
    catch (...) {
        std::error_code ignored;
        fs::remove(file, ignored);
        throw;
    }
    // A failed removal is ignored and does not change the result.
    std::error_code ignored;
    fs::remove(file, ignored);
    return handover;
}

Handover LabelPrinter::printPDF(std::string_view pdf, const std::string& queue, std::string_view jobName,
                                const JobOptions& options) const
{
    requireUsableQueueName(queue);
    const fs::path file = writeTemporaryFile("postwick-" + text::newUuid() + ".pdf", pdf);
    // With no document queue the PDF opens in the viewer and its file is left in place for the
    // viewer to read.
    if (queue.empty()) {
        openInViewer(file);
        return Handover::Answered;
    }
    // A failed job keeps its file, so the document is not lost.
    const Handover handover = lpr(file, queue, false, jobName, options);
    std::error_code ignored;
    fs::remove(file, ignored);
    return handover;
}

std::string LabelPrinter::printLabel(std::string_view label, const std::string& zebraQueue,
                                     const std::string& documentQueue, std::string_view jobName) const
{
    // Input is told apart by its first bytes: "%PDF" starts a PDF and "\x89PNG" the PNG signature.
    // Everything else is sent as label language to the label queue.
    if (label.starts_with("%PDF")) {
        const Handover handover = printPDF(label, documentQueue, jobName);
        return documentQueue.empty()
                   ? "Shippo returned a PDF label (not ZPL) — opened in Preview."
                   : "Shippo returned a PDF label (not ZPL) — sent to " + documentQueue + lateNote(handover) + ".";
    }
    // A PNG goes to the viewer whatever queues are set.
    if (label.starts_with("\x89PNG")) {
        openInViewer(writeTemporaryFile("postwick-label-" + text::newUuid() + ".png", label));
        return "Shippo returned a PNG label (not ZPL) — opened in Preview.";
    }
    // printZPL throws when zebraQueue is empty, so the message below always names a queue.
    const Handover handover = printZPL(label, zebraQueue, jobName);
    return "Label sent to " + zebraQueue + lateNote(handover) + ".";
}

} // namespace postwick::printing
