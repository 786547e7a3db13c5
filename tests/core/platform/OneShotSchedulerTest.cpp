/*
 * Tests two one-shot schedulers. ThreadOneShotScheduler must run work in deadline order rather
 * than the order it was scheduled, never run cancelled work, and on destruction return without
 * waiting for or running far-off work. ManualOneShotScheduler runs work only when advance moves
 * its clock past the work's deadline. The count advance returns includes work scheduled by other
 * work that ran in the same call.
 */
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/ManualOneShotScheduler.h"
#include "core/platform/ThreadOneShotScheduler.h"

namespace postwick::platform {
namespace {

using namespace std::chrono_literals;

TEST(ThreadOneShotSchedulerTest, Schedule_RunsInDeadlineOrder_CancelledWorkNeverRuns)
{
    std::mutex mutex;
    std::vector<std::string> ran;
    std::promise<void> last;
    {
        ThreadOneShotScheduler scheduler;
        // Work runs on the scheduler's thread, so each append to ran is guarded by the mutex.
        const auto record = [&](std::string name) {
            return [&, name] {
                const std::lock_guard lock(mutex);
                ran.push_back(name);
            };
        };
        scheduler.schedule(30ms, record("late"));
        const auto withdrawn = scheduler.schedule(10ms, record("withdrawn"));
        scheduler.schedule(0ms, record("now"));
        scheduler.schedule(40ms, [&] { last.set_value(); });
        // Once cancelled, the id is no longer pending, so a second cancel returns false.
        EXPECT_TRUE(scheduler.cancel(withdrawn));
        EXPECT_FALSE(scheduler.cancel(withdrawn));
        // The 40 ms work fires last, so once it signals, the 0 ms and 30 ms work has already run;
        // leaving the scope then destroys the scheduler.
        ASSERT_EQ(last.get_future().wait_for(10s), std::future_status::ready);
    }
    EXPECT_EQ(ran, (std::vector<std::string>{"now", "late"}));
}

TEST(ThreadOneShotSchedulerTest, Destroy_WithFarDeadlinePending_ReturnsAtOnceWithoutRunningIt)
{
    bool ran = false;
    const auto start = std::chrono::steady_clock::now();
    {
        ThreadOneShotScheduler scheduler;
        scheduler.schedule(1h, [&] { ran = true; });
    }
    EXPECT_FALSE(ran);
    // At once, not at the deadline (a busy machine adds seconds).
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
}

TEST(ManualOneShotSchedulerTest, Advance_RunsOnlyDueWork_IncludingWorkScheduledWhileRunning)
{
    ManualOneShotScheduler scheduler;
    std::vector<int> ran;
    scheduler.schedule(2s, [&] {
        ran.push_back(2);
        scheduler.schedule(0s, [&] { ran.push_back(3); });
    });
    scheduler.schedule(1s, [&] { ran.push_back(1); });
    const auto far = scheduler.schedule(10s, [&] { ran.push_back(10); });

    EXPECT_EQ(scheduler.advance(500ms), 0U);
    // Advancing from 0.5 s to 2 s runs the 1 s and 2 s work, then the 0 s work that the 2 s work
    // scheduled, which is due at once: 3 runs. The 10 s work stays pending.
    EXPECT_EQ(scheduler.advance(1500ms), 3U);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_TRUE(scheduler.cancel(far));
    EXPECT_EQ(scheduler.fireAll(), 0U);
    EXPECT_EQ(scheduler.pending(), 0U);
}

} // namespace
} // namespace postwick::platform
