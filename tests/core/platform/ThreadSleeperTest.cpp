#include "core/platform/ThreadSleeper.h"

#include <future>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/SyslogSystemLog.h"

namespace postwick::platform {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The real sleeper is the one place a test has to wait for real; the pauses are short.
TEST(ThreadSleeperTest, Sleep_WaitsTheWholePause)
{
    ThreadSleeper sleeper;
    CancellationToken cancel;
    for (const CancellationToken* token : std::initializer_list<const CancellationToken*>{nullptr, &cancel}) {
        const auto start = Clock::now();
        sleeper.sleep(120ms, token);
        EXPECT_GE(Clock::now() - start, 120ms);
    }
}

TEST(ThreadSleeperTest, Sleep_CancelledBeforeOrDuring_ThrowsPromptly)
{
    ThreadSleeper sleeper;
    CancellationToken cancel;
    auto pause = std::async(std::launch::async, [&] { sleeper.sleep(30s, &cancel); });
    const auto cancelledAt = Clock::now();
    cancel.cancel();
    ASSERT_EQ(pause.wait_for(20s), std::future_status::ready);
    EXPECT_THROW(pause.get(), CancelledError);
    // Cut short, not slept out (a busy machine adds seconds, never the pause's half minute).
    EXPECT_LT(Clock::now() - cancelledAt, 15s);

    EXPECT_THROW(sleeper.sleep(30s, &cancel), CancelledError);
}

TEST(SyslogSystemLogTest, Write_MessageIsNeverAFormat)
{
    SyslogSystemLog log;
    log.write("Postwick SQL error: 100% %s %n %x");
    log.write(std::string_view("no terminator here", 5));
}

} // namespace
} // namespace postwick::platform
