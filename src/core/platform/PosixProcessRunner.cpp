#include "core/platform/PosixProcessRunner.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/platform/ToolTimedOut.h"

extern char** environ;

namespace postwick::platform {
namespace {

constexpr std::size_t chunkSize = 64 * 1024;
// How often the drain looks whether the tool itself has ended while a pipe is still open.
constexpr std::chrono::milliseconds exitCheckInterval{50};
// What a tool can have left in its two pipes: 16 reads of a chunk cover the largest pipe buffer.
constexpr int leftoverReads = 16;

std::string systemText(int error)
{
    return std::system_category().message(error);
}

class FileDescriptor final {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd)
        : m_fd(fd)
    {
    }
    ~FileDescriptor() { reset(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    FileDescriptor(FileDescriptor&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1))
    {
    }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    [[nodiscard]] int get() const noexcept { return m_fd; }
    [[nodiscard]] bool isOpen() const noexcept { return m_fd >= 0; }
    void reset() noexcept
    {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

private:
    int m_fd = -1;
};

struct Pipe {
    FileDescriptor readEnd;
    FileDescriptor writeEnd;
};

// Both ends close on exec, so a tool started by another thread at the same time never
// inherits them; the spawn's dup2 gives the child its own copies.
Pipe makePipe()
{
    int fds[2];
#if defined(__linux__)
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        throw SystemError("Could not create a pipe: " + systemText(errno));
    }
#else
    if (::pipe(fds) != 0) {
        throw SystemError("Could not create a pipe: " + systemText(errno));
    }
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
#endif
    return Pipe{FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

class SpawnFileActions final {
public:
    SpawnFileActions() { ::posix_spawn_file_actions_init(&m_actions); }
    ~SpawnFileActions() { ::posix_spawn_file_actions_destroy(&m_actions); }
    SpawnFileActions(const SpawnFileActions&) = delete;
    SpawnFileActions& operator=(const SpawnFileActions&) = delete;
    void dup2(int from, int to)
    {
        if (int error = ::posix_spawn_file_actions_adddup2(&m_actions, from, to); error != 0) {
            throw SystemError("Could not prepare a child process: " + systemText(error));
        }
    }
    [[nodiscard]] const posix_spawn_file_actions_t* get() const noexcept { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions{};
};

class SpawnAttributes final {
public:
    SpawnAttributes()
    {
        ::posix_spawnattr_init(&m_attributes);
        // The tool starts with no blocked signals and with SIGPIPE at its default,
        // whatever the host application has done to them.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        ::posix_spawnattr_setsigmask(&m_attributes, &none);
        ::posix_spawnattr_setsigdefault(&m_attributes, &defaults);
        // A process group of its own, so that a tool that is stopped takes its children with it.
        ::posix_spawnattr_setpgroup(&m_attributes, 0);
        ::posix_spawnattr_setflags(&m_attributes,
                                   POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    [[nodiscard]] const posix_spawnattr_t* get() const noexcept { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes{};
};

// Reaps the child even when collecting its output fails half way or times out. A child that
// is given up on is killed with its whole process group: a helper it started would otherwise
// live on and could hold the output pipes open.
class ChildGuard final {
public:
    explicit ChildGuard(pid_t pid)
        : m_pid(pid)
    {
    }
    ~ChildGuard()
    {
        if (m_pid > 0) {
            // Not reaped yet, so the group's id cannot have been handed to another process.
            ::kill(-m_pid, SIGKILL);
            waitForExit();
        }
    }
    ChildGuard(const ChildGuard&) = delete;
    ChildGuard& operator=(const ChildGuard&) = delete;

    // The exit code, or -1 when the child did not exit normally.
    int waitForExit() noexcept
    {
        int status = 0;
        pid_t result;
        do {
            result = ::waitpid(m_pid, &status, 0);
        } while (result < 0 && errno == EINTR);
        return reaped(result, status);
    }

    // Whether the child has ended; it stays unreaped (a zombie), so its process group id
    // stays ours.
    [[nodiscard]] bool hasEnded() const noexcept
    {
        siginfo_t info{};
        int result;
        do {
            result = ::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT);
        } while (result < 0 && errno == EINTR);
        return result == 0 && info.si_pid == m_pid;
    }

    // As waitForExit, but nothing when the child is still running at the deadline or when
    // `stop` is set (it is then left to the destructor to kill).
    std::optional<int> waitForExitUntil(std::chrono::steady_clock::time_point deadline,
                                        const std::atomic<bool>& stop) noexcept
    {
        for (;;) {
            int status = 0;
            const pid_t result = ::waitpid(m_pid, &status, WNOHANG);
            if (result != 0 && !(result < 0 && errno == EINTR)) {
                return reaped(result, status);
            }
            if (stop.load()) {
                return std::nullopt;
            }
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return std::nullopt;
            }
            // The pipes are closed: nothing to wait on but the child itself.
            ::poll(nullptr, 0, static_cast<int>(std::min<std::chrono::milliseconds::rep>(left.count(), 10)));
        }
    }

private:
    int reaped(pid_t result, int status) noexcept
    {
        m_pid = -1;
        if (result < 0 || !WIFEXITED(status)) {
            return -1;
        }
        return WEXITSTATUS(status);
    }

    pid_t m_pid;
};

// Writing to a tool that has stopped reading must fail with EPIPE, not kill the host.
// While it lives, SIGPIPE is blocked on this thread; one raised here is consumed.
class SigpipeGuard final {
public:
    SigpipeGuard()
    {
        sigemptyset(&m_pipeSet);
        sigaddset(&m_pipeSet, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        ::sigpending(&pending);
        m_wasPending = sigismember(&pending, SIGPIPE) == 1;
        ::pthread_sigmask(SIG_BLOCK, &m_pipeSet, &m_previous);
    }
    ~SigpipeGuard()
    {
        if (!m_wasPending) {
#if defined(__linux__)
            const timespec zero{0, 0};
            while (::sigtimedwait(&m_pipeSet, nullptr, &zero) < 0 && errno == EINTR) {
            }
#else
            sigset_t pending;
            sigemptyset(&pending);
            ::sigpending(&pending);
            if (sigismember(&pending, SIGPIPE) == 1) {
                int signal = 0;
                ::sigwait(&m_pipeSet, &signal);
            }
#endif
        }
        ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
    }
    SigpipeGuard(const SigpipeGuard&) = delete;
    SigpipeGuard& operator=(const SigpipeGuard&) = delete;

private:
    sigset_t m_pipeSet{};
    sigset_t m_previous{};
    bool m_wasPending = false;
};

std::vector<std::string> childEnvironment()
{
    std::vector<std::string> environment;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "LC_ALL=", 7) != 0) {
            environment.emplace_back(*entry);
        }
    }
    // The tools' words are read by the program, so they must not be translated.
    environment.emplace_back("LC_ALL=C");
    return environment;
}

std::vector<char*> pointersTo(std::vector<std::string>& texts)
{
    std::vector<char*> pointers;
    pointers.reserve(texts.size() + 1);
    for (auto& text : texts) {
        pointers.push_back(text.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Reads what is there; closes the descriptor at end of file or on an error.
void drain(FileDescriptor& fd, std::string& into)
{
    char buffer[chunkSize];
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count > 0) {
        into.append(buffer, static_cast<std::size_t>(count));
    }
    else if (count == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
        fd.reset();
    }
}

void feed(FileDescriptor& fd, std::string_view input, std::size_t& written)
{
    const std::size_t remaining = input.size() - written;
    const ssize_t count = ::write(fd.get(), input.data() + written, std::min(remaining, chunkSize));
    if (count > 0) {
        written += static_cast<std::size_t>(count);
        if (written == input.size()) {
            fd.reset();
        }
    }
    else if (count < 0 && errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK) {
        // EPIPE: the tool does not want the rest.
        fd.reset();
    }
}

// The three pipes of one run: standard input fed, both outputs collected.
class Exchange final {
public:
    Exchange(FileDescriptor input, FileDescriptor output, FileDescriptor error, std::string_view standardInput)
        : m_input(std::move(input))
        , m_output(std::move(output))
        , m_error(std::move(error))
        , m_standardInput(standardInput)
    {
    }

    [[nodiscard]] bool isOpen() const noexcept { return m_input.isOpen() || m_output.isOpen() || m_error.isOpen(); }

    // Waits up to waitMillis for a pipe to be ready and serves the ready ones. The number of
    // ready pipes, or -1 with errno set.
    int serve(int waitMillis)
    {
        pollfd fds[3];
        FileDescriptor* owners[3];
        nfds_t count = 0;
        if (m_input.isOpen()) {
            fds[count] = pollfd{m_input.get(), POLLOUT, 0};
            owners[count++] = &m_input;
        }
        if (m_output.isOpen()) {
            fds[count] = pollfd{m_output.get(), POLLIN, 0};
            owners[count++] = &m_output;
        }
        if (m_error.isOpen()) {
            fds[count] = pollfd{m_error.get(), POLLIN, 0};
            owners[count++] = &m_error;
        }
        const int ready = ::poll(fds, count, waitMillis);
        for (nfds_t i = 0; ready > 0 && i < count; ++i) {
            if (fds[i].revents == 0) {
                continue;
            }
            if (owners[i] == &m_input) {
                feed(m_input, m_standardInput, m_written);
            }
            else {
                drain(*owners[i], owners[i] == &m_output ? m_result.standardOutput : m_result.standardError);
            }
        }
        return ready;
    }

    // The tool has ended, but a process it started may hold a pipe open: takes what is in
    // the pipes now without waiting for their end.
    void takeLeftovers()
    {
        m_input.reset();
        for (int round = 0; round < leftoverReads && isOpen(); ++round) {
            const int ready = serve(0);
            if (ready == 0 || (ready < 0 && errno != EINTR)) {
                break;
            }
        }
        m_output.reset();
        m_error.reset();
    }

    [[nodiscard]] ProcessResult& result() noexcept { return m_result; }

private:
    FileDescriptor m_input;
    FileDescriptor m_output;
    FileDescriptor m_error;
    std::string_view m_standardInput;
    std::size_t m_written = 0;
    ProcessResult m_result;
};

[[noreturn]] void throwStopped(const std::string& program)
{
    throw SystemError(std::filesystem::path(program).filename().string() + " was stopped: Postwick is quitting");
}

[[noreturn]] void throwTimedOut(const std::string& program, std::chrono::milliseconds limit)
{
    throw ToolTimedOut::after(program, limit);
}

} // namespace

ProcessResult PosixProcessRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                                      const std::string& standardInput, TimeLimit timeLimit)
{
    if (program.empty() || program.front() != '/') {
        throw SystemError("Refusing to start “" + program + "”: tools are started only by their absolute path.");
    }
    if (m_shutDown.load()) {
        throwStopped(program);
    }

    Pipe input = makePipe();
    Pipe output = makePipe();
    Pipe error = makePipe();

    SpawnFileActions actions;
    actions.dup2(input.readEnd.get(), STDIN_FILENO);
    actions.dup2(output.writeEnd.get(), STDOUT_FILENO);
    actions.dup2(error.writeEnd.get(), STDERR_FILENO);
    const SpawnAttributes attributes;

    std::vector<std::string> argumentTexts;
    argumentTexts.reserve(arguments.size() + 1);
    argumentTexts.push_back(program);
    argumentTexts.insert(argumentTexts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<std::string> environmentTexts = childEnvironment();
    std::vector<char*> envp = pointersTo(environmentTexts);

    pid_t pid = 0;
    if (int failure = ::posix_spawn(&pid, program.c_str(), actions.get(), attributes.get(), argv.data(), envp.data());
        failure != 0) {
        throw SystemError("Could not start " + program + ": " + systemText(failure));
    }
    ChildGuard child(pid);
    input.readEnd.reset();
    output.writeEnd.reset();
    error.writeEnd.reset();

    std::optional<SigpipeGuard> sigpipeGuard;
    if (standardInput.empty()) {
        input.writeEnd.reset();
    }
    else {
        ::fcntl(input.writeEnd.get(), F_SETFL, ::fcntl(input.writeEnd.get(), F_GETFL) | O_NONBLOCK);
#if defined(F_SETNOSIGPIPE)
        ::fcntl(input.writeEnd.get(), F_SETNOSIGPIPE, 1);
#else
        sigpipeGuard.emplace();
#endif
    }

    const auto deadline = timeLimit ? std::optional(std::chrono::steady_clock::now() + *timeLimit) : std::nullopt;
    Exchange exchange(std::move(input.writeEnd), std::move(output.readEnd), std::move(error.readEnd), standardInput);
    while (exchange.isOpen()) {
        if (m_shutDown.load()) {
            throwStopped(program);
        }
        auto wait = exitCheckInterval.count();
        if (deadline) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                throwTimedOut(program, *timeLimit);
            }
            wait = std::min(left.count(), wait);
        }
        if (exchange.serve(static_cast<int>(wait)) < 0 && errno != EINTR) {
            throw SystemError("Could not read the output of " + program + ": " + systemText(errno));
        }
        if (child.hasEnded()) {
            exchange.takeLeftovers();
        }
    }
    ProcessResult& result = exchange.result();
    const auto status =
        child.waitForExitUntil(deadline.value_or(std::chrono::steady_clock::time_point::max()), m_shutDown);
    if (!status) {
        if (m_shutDown.load()) {
            throwStopped(program);
        }
        throwTimedOut(program, *timeLimit);
    }
    result.exitStatus = *status;
    return std::move(result);
}

} // namespace postwick::platform
