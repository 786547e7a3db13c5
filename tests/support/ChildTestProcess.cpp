/*
 * Runs one gtest test in a fresh copy of the current executable and reads the lines that child
 * reports back through a pipe. The parent creates the pipe, places its write end at descriptor 3
 * in the child and names that descriptor in POSTWICK_CHILD_REPORT_FD. The child side uses
 * isChild() and reportLine(); the parent uses readLine() with a time limit, running() and
 * waitForExit(). The child leads its own process group, so one SIGKILL reaches it and everything
 * it started. The destructor sends that signal if the child was never reaped.
 */
#include "support/ChildTestProcess.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace postwick::test {
namespace {

// Names the descriptor the child reports on.
constexpr const char* reportVariable = "POSTWICK_CHILD_REPORT_FD";
constexpr int reportDescriptor = 3;

// In a child, at start: nothing it starts (its stand-ins, a web engine) may hold the parent's
// end of the report pipe open.
[[maybe_unused]] const bool reportClosesOnExec = [] {
    if (const char* variable = std::getenv(reportVariable)) {
        ::fcntl(std::atoi(variable), F_SETFD, FD_CLOEXEC);
    }
    return true;
}();

int millisecondsLeft(std::chrono::steady_clock::time_point end)
{
    // Negative time left becomes 0, so poll returns at once instead of treating -1 as wait
    // forever.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return static_cast<int>(std::max<std::chrono::milliseconds::rep>(left.count(), 0));
}

} // namespace

ChildTestProcess::ChildTestProcess(const std::string& testName, const std::vector<std::string>& variables)
{
    int fds[2];
    // Both ends are close-on-exec; the child still gets the write end because the dup2 to
    // descriptor 3 makes a copy without that flag.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("Could not create a pipe");
    }
    m_reports = fds[0];
    std::vector<std::string> environment(variables);
    // The given variables come first, then the report variable.
    environment.push_back(std::string(reportVariable) + "=" + std::to_string(reportDescriptor));
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string_view variable(*entry);
        // Compares names up to and including '='; "PATH=/x" matches "PATH=/bin", so a given
        // variable hides the parent's one of the same name.
        const auto named = [&](const std::string& given) {
            return variable.substr(0, variable.find('=') + 1) == given.substr(0, given.find('=') + 1);
        };
        if (std::none_of(environment.begin(), environment.end(), named)) {
            environment.emplace_back(variable);
        }
    }
    std::vector<char*> envp;
    for (std::string& variable : environment) {
        // envp points into the strings of environment, which must live until posix_spawn returns.
        envp.push_back(variable.data());
    }
    envp.push_back(nullptr);
    // On Linux /proc/self/exe re-runs this very binary, with the filter limiting it to the one
    // test.
    std::string program = "/proc/self/exe";
    std::string filter = "--gtest_filter=" + testName;
    std::array<char*, 3> argv{program.data(), filter.data(), nullptr};

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], reportDescriptor);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Process group 0 makes the child's pid its group id, which is what kill(-m_pid) relies on.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    const int spawned = ::posix_spawn(&m_pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (spawned != 0) {
        ::close(m_reports);
        throw std::runtime_error("Could not start the child test");
    }
    // glibc 2.36 declares pidfd_open without C linkage: the system call itself.
    m_pidfd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
}

ChildTestProcess::~ChildTestProcess()
{
    // m_pid is still positive only while no waitForExit has reaped the child.
    if (m_pid > 0) {
        ::kill(-m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
    }
    if (m_pidfd >= 0) {
        ::close(m_pidfd);
    }
    ::close(m_reports);
}

std::optional<std::string> ChildTestProcess::readLine(std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;) {
        // A complete buffered line is returned before reading more; a partial line stays buffered
        // for the next call.
        if (const auto newline = m_buffered.find('\n'); newline != std::string::npos) {
            std::string line = m_buffered.substr(0, newline);
            m_buffered.erase(0, newline + 1);
            return line;
        }
        pollfd watched{m_reports, POLLIN, 0};
        // After EINTR the loop polls again with the time left recomputed.
        const int ready = ::poll(&watched, 1, millisecondsLeft(end));
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        // Time-out or error gives nullopt; text already buffered is kept.
        if (ready <= 0) {
            return std::nullopt;
        }
        char buffer[512];
        const ssize_t count = ::read(m_reports, buffer, sizeof buffer);
        // 0 means every write end is closed.
        if (count <= 0) {
            return std::nullopt;
        }
        m_buffered.append(buffer, static_cast<std::size_t>(count));
    }
}

bool ChildTestProcess::running() const
{
    siginfo_t info{};
    // WNOWAIT leaves the child unreaped so waitForExit can still collect its status; with WNOHANG
    // a si_pid of 0 means it has not ended yet.
    const int result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
    return result == 0 && info.si_pid == 0;
}

std::optional<int> ChildTestProcess::waitForExit(std::chrono::milliseconds limit)
{
    if (m_pid <= 0) {
        return std::nullopt;
    }
    // The process descriptor becomes readable when the child ends.
    pollfd watched{m_pidfd, POLLIN, 0};
    const auto end = std::chrono::steady_clock::now() + limit;
    int ready = 0;
    do {
        ready = ::poll(&watched, 1, millisecondsLeft(end));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
        return std::nullopt;
    }
    int status = 0;
    // The value returned is the raw wait status, to be read with WIFEXITED and WEXITSTATUS, not an
    // exit code.
    if (::waitpid(m_pid, &status, 0) != m_pid) {
        return std::nullopt;
    }
    // Its helpers (stand-ins, a web engine) go with it.
    ::kill(-m_pid, SIGKILL);
    // Stops the destructor from killing or waiting a second time.
    m_pid = -1;
    return status;
}

bool ChildTestProcess::isChild()
{
    return std::getenv(reportVariable) != nullptr;
}

void ChildTestProcess::reportLine(const std::string& line)
{
    const char* variable = std::getenv(reportVariable);
    if (variable == nullptr) {
        return;
    }
    const int fd = std::atoi(variable);
    const std::string text = line + "\n";
    // Loops over partial writes and retries after EINTR; any other failure or a zero-byte write
    // drops the rest of the line silently.
    for (std::size_t written = 0; written < text.size();) {
        const ssize_t count = ::write(fd, text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        written += static_cast<std::size_t>(count);
    }
}

} // namespace postwick::test
