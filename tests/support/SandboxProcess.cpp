/*
 * Starts a sandbox executable with its standard input and output on pipes, then reads its output
 * line by line until it prints "ready". Along the way, each "<name> <port>" line is stored in
 * m_ports, which port() and origin() later read. The parent keeps the write end of the child's
 * stdin open for the object's lifetime. stop() closes that end, sends SIGTERM and reaps the child;
 * it runs when startup fails and again from the destructor.
 */
#include "support/SandboxProcess.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn so the child inherits the test's current environment.
extern char** environ;

namespace postwick::test {

namespace {

// Generous: an ASan build starting beside another build on a small machine is slow.
constexpr int startTimeoutMs = 120'000;

// Prefixes every message with "sandbox: "; being noreturn lets port() end without a return on its
// failure path.
[[noreturn]] void fail(const std::string& what)
{
    throw std::runtime_error("sandbox: " + what);
}

} // namespace

SandboxProcess::SandboxProcess(const std::filesystem::path& executable, const std::vector<std::string>& arguments)
{
    int in[2];
    int out[2];
    // All four ends are close-on-exec; the dup2 actions below give the child fresh descriptors 0
    // and 1, which do not carry that flag.
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        fail(std::strerror(errno));
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);

    // argv[0] is the executable path, and the two fixed flags come before the caller's arguments.
    std::vector<std::string> args{executable.string(), "--host=127.0.0.1", "--exit-on-eof"};
    args.insert(args.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    // posix_spawn returns the error number instead of setting errno, hence strerror(spawned)
    // below.
    const int spawned = ::posix_spawn(&m_pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // With the child's ends closed here, read() on out[0] returns 0 once the child closes its
    // stdout.
    m_stdin = in[1];
    if (spawned != 0) {
        ::close(out[0]);
        m_pid = -1;
        fail("cannot start " + executable.string() + ": " + std::strerror(spawned));
    }

    std::string buffer;
    std::string why;
    bool ready = false;
    // Partial lines carry over between reads: chunks "updates 4123\nrea" then "dy\n" store
    // updates=4123, keep "rea", and finish on "ready".
    while (!ready) {
        pollfd fd{out[0], POLLIN, 0};
        // Each poll waits up to startTimeoutMs, so the limit measures silence between outputs, not
        // total start time.
        const int polled = ::poll(&fd, 1, startTimeoutMs);
        if (polled < 0 && errno == EINTR) {
            continue;
        }
        if (polled <= 0) {
            why = polled == 0 ? "no answer within " + std::to_string(startTimeoutMs / 1000) + " s"
                              : std::string(std::strerror(errno));
            break;
        }
        char chunk[256];
        const ssize_t n = ::read(out[0], chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            why = n == 0 ? "it closed its output (exited?)" : std::string(std::strerror(errno));
            break;
        }
        buffer.append(chunk, static_cast<std::size_t>(n));
        for (auto eol = buffer.find('\n'); eol != std::string::npos; eol = buffer.find('\n')) {
            const std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            if (line == "ready") {
                ready = true;
                break;
            }
            // Lines without a space are skipped; a repeated name keeps its last port.
            if (auto space = line.find(' '); space != std::string::npos) {
                m_ports[line.substr(0, space)] = std::stoi(line.substr(space + 1));
            }
        }
    }
    ::close(out[0]);
    // The child is killed and reaped before throwing, and any unfinished line is added to the
    // message.
    if (!ready) {
        stop();
        fail("did not report ready: " + why + (buffer.empty() ? "" : "; last output: " + buffer));
    }
}

SandboxProcess::~SandboxProcess()
{
    stop();
}

// Closing stdin first lets the child see EOF before the SIGTERM. The -1 resets make a second call
// do nothing, and waitpid is retried on EINTR so the child is always reaped.
void SandboxProcess::stop()
{
    if (m_stdin >= 0) {
        ::close(m_stdin);
        m_stdin = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
}

// An unknown service name throws through fail() instead of returning a port.
int SandboxProcess::port(const std::string& service) const
{
    auto it = m_ports.find(service);
    if (it == m_ports.end()) {
        fail("no service named " + service);
    }
    return it->second;
}

std::string SandboxProcess::origin(const std::string& service) const
{
    return "http://127.0.0.1:" + std::to_string(port(service));
}

} // namespace postwick::test
