#include "support/SpooledJobs.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace postwick::test {
namespace {

namespace fs = std::filesystem;

std::optional<fs::path> findJob(const fs::path& folder, const std::string& bytes)
{
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().rfind("job-", 0) != 0 || entry.file_size() != bytes.size()) {
            continue;
        }
        std::ifstream in(entry.path(), std::ios::binary);
        if (std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()) == bytes) {
            return entry.path();
        }
    }
    return std::nullopt;
}

} // namespace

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
    const int events = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (events < 0) {
        throw std::runtime_error("inotify_init1 failed");
    }
    // The backend renames each finished job into place.
    if (::inotify_add_watch(events, folder.c_str(), IN_MOVED_TO | IN_CLOSE_WRITE) < 0) {
        ::close(events);
        throw std::runtime_error("cannot watch " + folder.string());
    }
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::optional<fs::path> found = findJob(folder, bytes);
    while (!found) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            break;
        }
        pollfd ready{events, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(left.count())) > 0) {
            char buffer[4096];
            while (::read(events, buffer, sizeof buffer) > 0) {
            }
        }
        found = findJob(folder, bytes);
    }
    ::close(events);
    return found;
}

} // namespace postwick::test
