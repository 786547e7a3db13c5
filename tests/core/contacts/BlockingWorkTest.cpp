/*
 * Exercises blockingWork, which runs a job off the caller's thread and delivers one WorkOutcome
 * through an OutcomeGate onto a main queue. That outcome is either the job's value, its exception,
 * or an AddressLoadTimeout once the limit passes. The fixture pairs a WaitingExecutor, drained by
 * hand with runNext and runPending, with a ManualOneShotScheduler whose advance fires the
 * time-out. The last test uses the real timer thread instead. A closed gate must suppress
 * delivery, and a result that arrives after the time-out is dropped while the job's side effects
 * still happen.
 */
#include "core/contacts/BlockingWork.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "core/platform/ThreadOneShotScheduler.h"
#include "support/FakeContactSource.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitingExecutor.h"

namespace postwick::contacts {
namespace {

using namespace std::chrono_literals;

// Fulfils a promise when the work's captures are destroyed: the work's thread is past its
// outcome by then.
struct Finished {
    std::promise<void> promise;
    // The job's lambda holds the only shared_ptr, so the future becomes ready only once the job
    // has returned and its captures are destroyed.
    ~Finished() { promise.set_value(); }
};

class BlockingWorkTest : public ::testing::Test {
protected:
    template <typename T>
    std::function<void(platform::WorkOutcome<T>)> into(std::optional<platform::WorkOutcome<T>>& slot)
    {
        // Captures slot by reference, so slot must outlive every delivery; delivered counts calls
        // so tests can prove exactly one outcome arrived.
        return [&slot, this](platform::WorkOutcome<T> outcome) {
            ++delivered;
            slot.emplace(std::move(outcome));
        };
    }

    test::WaitingExecutor mainQueue;
    platform::ManualOneShotScheduler scheduler;
    // Built from mainQueue, which is declared first and so is initialised before it.
    OutcomeGate gate{mainQueue};
    int delivered = 0;
};

TEST_F(BlockingWorkTest, WorkReturns_ValueDelivered_LaterTimeOutChangesNothing)
{
    std::optional<platform::WorkOutcome<int>> outcome;
    blockingWork(
        scheduler, gate, 5s, [] { return 42; }, into(outcome));
    // The value reaches the callback only as a task on mainQueue, so runNext must run it before
    // outcome is set.
    ASSERT_TRUE(mainQueue.runNext());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_EQ(outcome->take(), 42);

    // The time-out timer still fires (advance reports one), yet it queues nothing, because the
    // value was already delivered.
    EXPECT_EQ(scheduler.advance(5s), 1U);
    EXPECT_EQ(mainQueue.runPending(), 0U);
    EXPECT_EQ(delivered, 1);
}

TEST_F(BlockingWorkTest, WorkThrows_SameTypeAndText)
{
    std::optional<platform::WorkOutcome<std::string>> outcome;
    blockingWork(
        scheduler, gate, 5s, []() -> std::string { throw DatabaseError("disk I/O error"); }, into(outcome));
    ASSERT_TRUE(mainQueue.runNext());
    ASSERT_TRUE(outcome.has_value());
    // The inner catch checks the text and rethrows, so EXPECT_THROW also confirms that the exact
    // type DatabaseError survived the hop between threads.
    EXPECT_THROW(
        {
            try {
                (void)outcome->take();
            }
            catch (const DatabaseError& error) {
                EXPECT_STREQ(error.what(), "disk I/O error");
                throw;
            }
        },
        DatabaseError);
}

TEST_F(BlockingWorkTest, WorkOutlivesLimit_TimeOutThenLateValueDroppedWhileItsSideEffectHappens)
{
    test::TemporaryDirectory dir;
    const auto file = dir / "written.txt";
    const auto hold = std::make_shared<test::Hold>();
    auto finished = std::make_shared<Finished>();
    auto done = finished->promise.get_future();
    std::optional<platform::WorkOutcome<int>> outcome;
    blockingWork(
        scheduler, gate, 170s,
        [hold, file, finished = std::move(finished)] {
            // The job blocks here until release, so it is still running when the 170s limit
            // passes.
            hold->wait();
            std::ofstream(file) << "late";
            return 7;
        },
        into(outcome));

    // At 169s nothing is queued; the next second reaches the limit exactly and queues the
    // time-out.
    scheduler.advance(169s);
    EXPECT_EQ(mainQueue.pending(), 0U);
    scheduler.advance(1s);
    ASSERT_TRUE(mainQueue.runNext());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_THROW((void)outcome->take(), AddressLoadTimeout);

    hold->release();
    // Waiting on Finished proves the job has returned and written the file; its late value of 7
    // must still not queue a second outcome.
    done.wait();
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(mainQueue.runPending(), 0U);
    EXPECT_EQ(delivered, 1);
}

TEST_F(BlockingWorkTest, OwnerGone_LateOutcomeRunsNothing)
{
    const auto hold = std::make_shared<test::Hold>();
    auto finished = std::make_shared<Finished>();
    auto done = finished->promise.get_future();
    std::optional<platform::WorkOutcome<int>> outcome;
    blockingWork(
        scheduler, gate, 5s,
        [hold, finished = std::move(finished)] {
            hold->wait();
            return 1;
        },
        into(outcome));
    // Closing the gate before the job returns or the timer fires means neither the value nor the
    // time-out may reach the callback.
    gate.close();
    hold->release();
    done.wait();
    // fireAll forces the 5s time-out, so both possible outcomes get their chance to be dropped.
    scheduler.fireAll();
    mainQueue.runPending();
    EXPECT_EQ(delivered, 0);
}

TEST_F(BlockingWorkTest, TwoCalls_EachGetsItsOwnOutcome)
{
    const auto slow = std::make_shared<test::Hold>();
    std::optional<platform::WorkOutcome<int>> first;
    std::optional<platform::WorkOutcome<int>> second;
    blockingWork(
        scheduler, gate, 10s,
        [slow] {
            slow->wait();
            return 1;
        },
        into(first));
    // The second job returns at once with a 20s limit while the first stays blocked under 10s, so
    // the outcomes arrive out of call order, each in its own slot.
    blockingWork(
        scheduler, gate, 20s, [] { return 2; }, into(second));

    ASSERT_TRUE(mainQueue.runNext());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->take(), 2);
    scheduler.advance(10s);
    ASSERT_TRUE(mainQueue.runNext());
    ASSERT_TRUE(first.has_value());
    EXPECT_THROW((void)first->take(), AddressLoadTimeout);
    // Lets the blocked worker return; its late value must not be delivered.
    slow->release();
}

TEST(BlockingWorkRaceTest, ZeroLimitOnTheRealTimer_ExactlyOneOutcomeEachTime)
{
    test::WaitingExecutor mainQueue;
    platform::ThreadOneShotScheduler scheduler;
    const OutcomeGate gate(mainQueue);
    int values = 0;
    int timeouts = 0;
    // With a 0s limit the job and the time-out race on real threads, and every round must still
    // deliver exactly one of them, whichever wins.
    for (int round = 0; round < 1000; ++round) {
        auto finished = std::make_shared<Finished>();
        auto workDone = finished->promise.get_future();
        int outcomes = 0;
        blockingWork(
            scheduler, gate, 0s, [finished = std::move(finished)] { return 1; },
            std::function<void(platform::WorkOutcome<int>)>([&](platform::WorkOutcome<int> outcome) {
                ++outcomes;
                (outcome.hasValue() ? values : timeouts) += 1;
            }));
        // Work due at the same moment or later runs after the time-out on the timer thread.
        std::promise<void> timerPassed;
        scheduler.schedule(0s, [&timerPassed] { timerPassed.set_value(); });
        // Both waits are needed before draining, because the job ending does not prove the timer
        // has fired, nor the other way round.
        workDone.wait();
        timerPassed.get_future().wait();
        mainQueue.runPending();
        ASSERT_EQ(outcomes, 1) << "round " << round;
    }
    // Any split between values and time-outs passes.
    EXPECT_EQ(values + timeouts, 1000);
}

} // namespace
} // namespace postwick::contacts
