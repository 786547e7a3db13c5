/*
 * Runs real programs through PosixProcessRunner and checks what it returns and what it leaves
 * behind. The runner takes an absolute program path and passes its arguments verbatim, with no
 * shell. It feeds standard input while draining standard output and standard error. It reports the
 * exit code, or −1 after a signal. A time limit or shutDown ends the tool together with the
 * children it started, and after shutDown nothing starts. The two helpers check afterwards that no
 * child of this process and no grandchild is left running.
 */
#include "core/platform/PosixProcessRunner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Error.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace postwick::platform {
namespace {

using ::testing::HasSubstr;

// Whether the process has ended (or is gone) within the time; it is no child of ours, so
// it is watched through a process descriptor rather than waited for.
bool endsWithin(pid_t pid, std::chrono::milliseconds time)
{
    // glibc 2.36 declares pidfd_open without C linkage: the system call itself.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    // ESRCH means no such process exists, so it counts as already ended; any other failure to open
    // the descriptor counts as not ended.
    if (fd < 0) {
        return errno == ESRCH;
    }
    pollfd watch{fd, POLLIN, 0};
    // A process descriptor turns readable once its process ends, so poll returns 1 then and 0 when
    // the time runs out first.
    const bool ended = ::poll(&watch, 1, static_cast<int>(time.count())) == 1;
    ::close(fd);
    return ended;
}

// Whether this process still has a child, running or unreaped.
bool hasChildren()
{
    // With WNOHANG, waitpid returns 0 or a pid while any child exists and fails with ECHILD only
    // when there is none, so only that combination means no children.
    return ::waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
}

TEST(PosixProcessRunner, Run_RelativeOrEmptyPath_RefusedWithoutStarting)
{
    PosixProcessRunner runner;
    // Bare names, relative paths with or without "./", and the empty path all throw.
    for (const std::string program : {"lpr", "bin/echo", "./echo", ""}) {
        EXPECT_THROW((void)runner.run(program, {"hello"}), SystemError) << program;
    }
}

TEST(PosixProcessRunner, Run_MissingProgram_ThrowsSystemErrorNamingIt)
{
    PosixProcessRunner runner;
    try {
        (void)runner.run("/nonexistent/postwick-tool", {});
        FAIL() << "no error";
    }
    catch (const SystemError& error) {
        // The message carries the full path as given, not just the last part of it.
        EXPECT_THAT(error.what(), HasSubstr("/nonexistent/postwick-tool"));
    }
}

TEST(PosixProcessRunner, Run_Arguments_PassedVerbatimWithoutShell)
{
    PosixProcessRunner runner;
    // printf repeats its format for each argument, so each comes back followed by "|". The double
    // space, "$HOME", "; echo x" and "*" return untouched, which shows nothing split or expanded
    // them, and the empty argument yields the final "||".
    const ProcessResult result = runner.run("/usr/bin/printf", {"%s|", "a  b", "$HOME", "; echo x", "*", ""});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "a  b|$HOME|; echo x|*||");
    EXPECT_EQ(result.standardError, "");
}

TEST(PosixProcessRunner, Run_LargeInput_EchoedWhileBeingWritten)
{
    // cat writes back while it reads: a runner that wrote all input before reading would stall.
    std::string input;
    // About 3 MiB, far more than a pipe holds, so the writing side must block unless the output is
    // read at the same time.
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i) {
        input += "line " + std::to_string(i) + '\n';
    }
    PosixProcessRunner runner;
    const ProcessResult result = runner.run("/bin/cat", {}, input);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput.size(), input.size());
    // Compared with == so that a mismatch does not print two 3 MiB strings.
    EXPECT_TRUE(result.standardOutput == input);
}

TEST(PosixProcessRunner, Run_ChattyOnBothStreams_BothDrainedCompletely)
{
    // Fills standard error first: draining standard output alone to its end would stall.
    PosixProcessRunner runner;
    // A megabyte on each stream, and a last line on standard error after standard output has
    // ended, so standard error must still be read after standard output closes.
    const ProcessResult result = runner.run(
        "/bin/sh", {"-c", "head -c 1000000 /dev/zero | tr '\\0' e >&2; head -c 1000000 /dev/zero | tr '\\0' o; "
                          "echo tail >&2"});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, std::string(1000000, 'o'));
    EXPECT_EQ(result.standardError, std::string(1000000, 'e') + "tail\n");
}

TEST(PosixProcessRunner, Run_InputNotRead_NoBrokenPipeAndExitStatusKept)
{
    PosixProcessRunner runner;
    // The shell closes its input and exits while most of the megabyte is still unwritten; the
    // failed write must not end the run, and status 4 must come through.
    const ProcessResult result = runner.run("/bin/sh", {"-c", "exec 0<&-; exit 4"}, std::string(1024 * 1024, 'x'));
    EXPECT_EQ(result.exitStatus, 4);
}

TEST(PosixProcessRunner, Run_ExitStatuses_CodeOrMinusOneForSignal)
{
    struct Case {
        std::string script;
        int status;
    };
    // "kill -9 $$" kills the shell itself, so it ends by a signal, not by an exit code.
    const std::vector<Case> cases{{"exit 0", 0}, {"exit 3", 3}, {"echo oops >&2; exit 255", 255}, {"kill -9 $$", -1}};
    PosixProcessRunner runner;
    for (const auto& c : cases) {
        EXPECT_EQ(runner.run("/bin/sh", {"-c", c.script}).exitStatus, c.status) << c.script;
    }
}

TEST(PosixProcessRunner, Run_ToolOutlivesItsLimit_KilledAndReported)
{
    PosixProcessRunner runner;
    // One tool keeps its output open; the other closes it and lingers; both must be ended.
    const std::vector<std::vector<std::string>> hangs{{"-c", "exec sleep 30"}, {"-c", "exec sleep 30 >&- 2>&-"}};
    for (const auto& arguments : hangs) {
        const auto start = std::chrono::steady_clock::now();
        try {
            (void)runner.run("/bin/sh", arguments, {}, std::chrono::milliseconds(300));
            ADD_FAILURE() << "no error for " << arguments[1];
        }
        catch (const SystemError& error) {
            // The message uses the program's last path part and gives the limit in seconds: 300 ms
            // becomes "0.3 s".
            EXPECT_STREQ(error.what(), "sh did not finish within 0.3 s");
        }
        // Well under the 30 s sleep: the tool was killed, not waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << arguments[1];
    }
}

TEST(PosixProcessRunner, Run_ToolOutlivesItsLimit_ItsOwnChildrenEndedToo)
{
    // The helper the tool starts keeps the output pipes open and would outlive a tool killed alone.
    const test::TemporaryDirectory folder;
    const std::string pidFile = (folder / "helper.pid").string();
    PosixProcessRunner runner;
    // The script writes its background sleep's pid to the file passed as "$0", then waits for it.
    EXPECT_THROW((void)runner.run("/bin/sh", {"-c", "sleep 30 & echo $! > \"$0\"; wait", pidFile}, {},
                                  std::chrono::milliseconds(300)),
                 SystemError);
    // The tool itself was reaped: no child is left, running or unreaped.
    EXPECT_FALSE(hasChildren());
    pid_t helper = 0;
    ASSERT_TRUE(std::ifstream(pidFile) >> helper);
    // The helper is a grandchild, so it can only be watched through endsWithin, not waited for.
    EXPECT_TRUE(endsWithin(helper, std::chrono::seconds(5)));
    ::kill(helper, SIGKILL);
}

TEST(PosixProcessRunner, ShutDown_WhileAToolAndItsHelperRun_BothEndAtOnceAndNothingStartsAfter)
{
    // The tool names its helper through a FIFO: the test reads it once both run.
    const test::TemporaryDirectory folder;
    const std::string fifo = (folder / "helper.pid").string();
    // A FIFO blocks the reading open until the shell writes, so the pid is read only once both the
    // tool and its helper exist.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    PosixProcessRunner runner;
    std::string failure;
    // run blocks for up to its 30 s limit, so it runs on another thread while this one calls
    // shutDown.
    std::thread printing([&] {
        try {
            (void)runner.run("/bin/sh", {"-c", "sleep 30 & echo $! > \"$0\"; wait", fifo}, {},
                             std::chrono::seconds(30));
        }
        catch (const SystemError& error) {
            failure = error.what();
        }
    });
    pid_t helper = 0;
    // Returns only once the shell has started its helper and written the pid.
    EXPECT_TRUE(std::ifstream(fifo) >> helper);

    const auto start = std::chrono::steady_clock::now();
    runner.shutDown();
    printing.join();
    // At once, not at the tool's limit of 30 s (a busy machine adds seconds).
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    // A run cut short by shutDown fails with this message instead of a result.
    EXPECT_EQ(failure, "sh was stopped: Postwick is quitting");
    EXPECT_TRUE(endsWithin(helper, std::chrono::seconds(5)));
    EXPECT_FALSE(hasChildren());

    try {
        (void)runner.run("/bin/true", {});
        ADD_FAILURE() << "a tool started after the shutdown";
    }
    catch (const SystemError& error) {
        // After shutDown, run refuses at once with a message that names the new program, and no
        // process is created, as the check below shows.
        EXPECT_STREQ(error.what(), "true was stopped: Postwick is quitting");
    }
    EXPECT_FALSE(hasChildren());
    ::kill(helper, SIGKILL);
}

TEST(PosixProcessRunner, Run_ToolEndsWhileItsChildHoldsTheOutput_ResultWithoutWaitingForThePipe)
{
    PosixProcessRunner runner;
    // The shell exits 5 while its background sleep still holds standard output open. If the runner
    // waited for the pipe to close, it would reach the 5 s limit and throw instead of returning.
    const ProcessResult result =
        runner.run("/bin/sh", {"-c", "sleep 30 & echo $!; echo done >&2; exit 5"}, {}, std::chrono::seconds(5));
    EXPECT_EQ(result.exitStatus, 5);
    // Standard output holds the background sleep's pid, which is read back below to kill it.
    EXPECT_EQ(result.standardError, "done\n");
    EXPECT_FALSE(hasChildren());
    ::kill(std::stoi(result.standardOutput), SIGKILL);
}

TEST(PosixProcessRunner, Run_FinishesWithinItsLimit_ResultAsWithout)
{
    PosixProcessRunner runner;
    // The limit is never reached, so the result must match a run without one.
    const ProcessResult result =
        runner.run("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}, {}, std::chrono::seconds(10));
    EXPECT_EQ(result.exitStatus, 3);
    EXPECT_EQ(result.standardOutput, "out\n");
    EXPECT_EQ(result.standardError, "err\n");
}

TEST(PosixProcessRunner, Run_Environment_InheritedWithLcAllC)
{
    ProcessResult result;
    {
        // Both variables are set only inside this block, which holds the whole run.
        const test::ScopedEnvironment probe("POSTWICK_RUNNER_PROBE", "kept value");
        const test::ScopedEnvironment locale("LC_ALL", "de_DE.UTF-8");
        PosixProcessRunner runner;
        result = runner.run("/usr/bin/env", {});
    }

    EXPECT_THAT(result.standardOutput, HasSubstr("POSTWICK_RUNNER_PROBE=kept value\n"));
    // LC_ALL is replaced with C rather than added beside the inherited value, and no trace of the
    // inherited value remains.
    EXPECT_THAT(result.standardOutput, HasSubstr("LC_ALL=C\n"));
    EXPECT_THAT(result.standardOutput, ::testing::Not(HasSubstr("LC_ALL=de_DE")));
}

} // namespace
} // namespace postwick::platform
