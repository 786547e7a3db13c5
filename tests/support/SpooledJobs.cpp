/*
 * Finds job files, named with a "job-" prefix, in a capture folder, matched either by exact
 * contents or by absence from a known set. Both waiters share waitForJob, which checks once and
 * then sleeps on inotify events, rescanning the folder after each wake until a match or the
 * deadline. spooledJobs() takes the snapshot that waitForNewSpooledJob later compares against.
 */
#include "support/SpooledJobs.h"

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace postwick::test {
namespace {

namespace fs = std::filesystem;

// A prefix test: "job-7" matches, while "tmp-job-7" does not.
bool isJob(const fs::directory_entry& entry)
{
    return entry.path().filename().string().rfind("job-", 0) == 0;
}

// Sizes are compared first, so only files of the same length get read; the first match in
// directory order wins.
std::optional<fs::path> findJob(const fs::path& folder, const std::string& bytes)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!isJob(entry) || entry.file_size() != bytes.size()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == bytes) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// When several unknown jobs exist, which one is returned depends on directory order.
std::optional<fs::path> findNewJob(const fs::path& folder, const std::set<fs::path>& known)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (isJob(entry) && !known.contains(entry.path())) {
            return entry.path();
        }
    }
    return std::nullopt;
}

// Polls the folder's events until found() gives a job or the time is up.
std::optional<fs::path> waitForJob(const fs::path& folder, std::chrono::milliseconds timeout,
                                   const std::function<std::optional<fs::path>()>& found)
{
    // Non-blocking, so the drain loop below ends when no events remain instead of blocking.
    const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (events < 0) {
        throw std::runtime_error("inotify_init1 failed");
    }
    // The backend renames each finished job into place.
    if (::inotify_add_watch(events, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        ::close(events);
        throw std::runtime_error("cannot watch " + folder.string());
    }
    // The watch is in place before the first check, so a job landing between a check and the poll
    // still wakes the poll.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<fs::path> job = found();
    while (!job) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The remaining time is recomputed each round: with 15 s and a wake at 4 s, the next poll
        // gets about 11 s.
        if (left.count() <= 0) {
            break;
        }
        pollfd ready{events, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
            char buffer[4096];
            // The event records are discarded; found() rescans the folder anyway.
            while (::read(events, buffer, sizeof buffer) > 0) {
            }
        }
        job = found();
    }
    ::close(events);
    return job;
}

} // namespace

// Throws when the variable is unset; the folder itself is not checked for existence.
fs::path spooledJobsFolder(const std::string& queueFolder)
{
    const char* root = std::getenv("POSTWICK_TEST_CUPS_JOBS");
    if (root == nullptr) {
        throw std::runtime_error("POSTWICK_TEST_CUPS_JOBS is not set: run the test through ctest");
    }
    return fs::path(root) / queueFolder;
}

std::optional<fs::path> waitForSpooledJob(const fs::path& folder, const std::string& bytes,
                                          std::chrono::milliseconds timeout)
{
    return waitForJob(folder, timeout, [&] { return findJob(folder, bytes); });
}

std::set<fs::path> spooledJobs(const fs::path& folder)
{
    std::set<fs::path> jobs;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (isJob(entry)) {
            jobs.insert(entry.path());
        }
    }
    return jobs;
}

std::optional<fs::path> waitForNewSpooledJob(const fs::path& folder, const std::set<fs::path>& known,
                                             std::chrono::milliseconds timeout)
{
    return waitForJob(folder, timeout, [&] { return findNewJob(folder, known); });
}

} // namespace postwick::test
