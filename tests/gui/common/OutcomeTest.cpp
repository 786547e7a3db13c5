/*
 * Checks blockingWork, which awaits a callable under a time limit through a OneShotScheduler and
 * an OutcomeGate and ends with the callable's value, its own exception, or
 * contacts::AddressLoadTimeout. The workflow coroutine turns each ending into a string and notes
 * whether it resumed on the main thread. In the timeout case the work is kept waiting on a
 * test::Hold while the manual scheduler is advanced past the limit, and events are pumped until
 * the workflow reports.
 */
#include "gui/common/Outcome.h"

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <QCoreApplication>
#include <QTest>
#include <QThread>

#include "core/Error.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "gui/common/QtExecutor.h"
#include "support/FakeContactSource.h"

namespace postwick::gui {
namespace {

using namespace std::chrono_literals;

// Awaits blocking work and says how it ended, as a workflow on the main thread would.
QCoro::Task<std::string> workflow(platform::OneShotScheduler& scheduler, const contacts::OutcomeGate& gate,
                                  std::shared_ptr<test::Hold> hold, bool fail)
{
    // When hold is given, the work blocks on it until it is released, which keeps the work running
    // past the limit.
    auto work = [hold, fail] {
        if (hold) {
            hold->wait();
        }
        if (fail) {
            throw DatabaseError("disk I/O error");
        }
        return std::string("read");
    };
    try {
        const std::string value = co_await blockingWork(scheduler, gate, 20s, work);
        // " on main" is appended only when the coroutine resumed on the application's thread.
        co_return value + (QThread::currentThread() == QCoreApplication::instance()->thread() ? " on main" : "");
    }
    catch (const DatabaseError& error) {
        co_return std::string("database: ") + error.what();
    }
    catch (const contacts::AddressLoadTimeout& timeout) {
        co_return std::string("timeout: ") + timeout.what();
    }
}

TEST(BlockingWorkAwaitTest, ValueOwnErrorAndTimeOut_ResumeOnTheMainThread)
{
    QtExecutor mainQueue(QCoreApplication::instance());
    // The gate is built over an executor on the application object.
    const contacts::OutcomeGate gate(mainQueue);
    platform::ManualOneShotScheduler scheduler;
    EXPECT_EQ(QCoro::waitFor(workflow(scheduler, gate, nullptr, false)), "read on main");
    EXPECT_EQ(QCoro::waitFor(workflow(scheduler, gate, nullptr, true)), "database: disk I/O error");

    const auto hold = std::make_shared<test::Hold>();
    std::string ended;
    // run is started and never awaited; ended is filled only when the workflow finishes.
    auto run = [&]() -> QCoro::Task<> { ended = co_await workflow(scheduler, gate, hold, false); };
    (void)run();
    // Advancing the manual clock by exactly the 20 s limit fires the timeout while the work is
    // still held.
    scheduler.advance(20s);
    // This pumps events for up to 10,000 ms, until the timeout has reached the workflow.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ended.empty(); }, 10'000));
    EXPECT_EQ(ended, "timeout: The address book didn't respond.");
    // Lets the held work return, so its thread can finish.
    hold->release();
}

} // namespace
} // namespace postwick::gui
