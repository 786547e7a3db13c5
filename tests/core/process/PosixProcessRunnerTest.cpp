#include "core/platform/PosixProcessRunner.h"

#include <chrono>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "support/ScopedEnvironment.h"

namespace postwick::platform {
namespace {

using ::testing::HasSubstr;

TEST(PosixProcessRunner, Run_RelativeOrEmptyPath_RefusedWithoutStarting)
{
    PosixProcessRunner runner;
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
        EXPECT_THAT(error.what(), HasSubstr("/nonexistent/postwick-tool"));
    }
}

TEST(PosixProcessRunner, Run_Arguments_PassedVerbatimWithoutShell)
{
    PosixProcessRunner runner;
    const ProcessResult result = runner.run("/usr/bin/printf", {"%s|", "a  b", "$HOME", "; echo x", "*", ""});
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput, "a  b|$HOME|; echo x|*||");
    EXPECT_EQ(result.standardError, "");
}

TEST(PosixProcessRunner, Run_LargeInput_EchoedWhileBeingWritten)
{
    // cat writes back while it reads: a runner that wrote all input before reading would stall.
    std::string input;
    for (int i = 0; input.size() < 3 * 1024 * 1024; ++i) {
        input += "line " + std::to_string(i) + '\n';
    }
    PosixProcessRunner runner;
    const ProcessResult result = runner.run("/bin/cat", {}, input);
    EXPECT_EQ(result.exitStatus, 0);
    EXPECT_EQ(result.standardOutput.size(), input.size());
    EXPECT_TRUE(result.standardOutput == input);
}

TEST(PosixProcessRunner, Run_ChattyOnBothStreams_BothDrainedCompletely)
{
    // Fills standard error first: draining standard output alone to its end would stall.
    PosixProcessRunner runner;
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
    const ProcessResult result = runner.run("/bin/sh", {"-c", "exec 0<&-; exit 4"}, std::string(1024 * 1024, 'x'));
    EXPECT_EQ(result.exitStatus, 4);
}

TEST(PosixProcessRunner, Run_ExitStatuses_CodeOrMinusOneForSignal)
{
    struct Case {
        std::string script;
        int status;
    };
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
            EXPECT_STREQ(error.what(), "sh did not finish within 0.3 s");
        }
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10)) << arguments[1];
    }
}

TEST(PosixProcessRunner, Run_FinishesWithinItsLimit_ResultAsWithout)
{
    PosixProcessRunner runner;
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
        const test::ScopedEnvironment probe("POSTWICK_RUNNER_PROBE", "kept value");
        const test::ScopedEnvironment locale("LC_ALL", "de_DE.UTF-8");
        PosixProcessRunner runner;
        result = runner.run("/usr/bin/env", {});
    }

    EXPECT_THAT(result.standardOutput, HasSubstr("POSTWICK_RUNNER_PROBE=kept value\n"));
    EXPECT_THAT(result.standardOutput, HasSubstr("LC_ALL=C\n"));
    EXPECT_THAT(result.standardOutput, ::testing::Not(HasSubstr("LC_ALL=de_DE")));
}

} // namespace
} // namespace postwick::platform
