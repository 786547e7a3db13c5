/*
 * Tests ThreadExecutor. Posted work must run in posting order, on one thread other than the
 * caller's. Destroying the executor must still run everything already queued before the destructor
 * returns.
 */
#include "core/platform/ThreadExecutor.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace postwick::platform {
namespace {

TEST(ThreadExecutorTest, Post_RunsInTheOrderPostedOnAnotherThread)
{
    std::mutex mutex;
    std::vector<int> ran;
    std::vector<std::thread::id> threads;
    {
        ThreadExecutor executor;
        for (int i = 0; i < 50; ++i) {
            executor.post([&, i] {
                const std::lock_guard lock(mutex);
                ran.push_back(i);
                threads.push_back(std::this_thread::get_id());
            });
        }
    }
    // Leaving the scope destroyed the executor, which runs all queued work first, so all 50
    // entries are present here.
    ASSERT_EQ(ran.size(), 50U);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(ran[static_cast<std::size_t>(i)], i);
        EXPECT_NE(threads[static_cast<std::size_t>(i)], std::this_thread::get_id());
        // Every piece must have run on the same thread as the first one.
        EXPECT_EQ(threads[static_cast<std::size_t>(i)], threads.front());
    }
}

TEST(ThreadExecutorTest, Destroyed_RunsWhatIsStillQueuedFirst)
{
    std::atomic<bool> release = false;
    std::atomic<int> ran = 0;
    {
        ThreadExecutor executor;
        // The first piece holds the thread until everything else is queued.
        executor.post([&] {
            while (!release) {
                std::this_thread::yield();
            }
            ++ran;
        });
        for (int i = 0; i < 3; ++i) {
            executor.post([&] { ++ran; });
        }
        // Releasing only after all posts means three pieces are still queued when the executor is
        // destroyed, so ran reaching 4 shows that destruction drained the queue.
        release = true;
    }
    EXPECT_EQ(ran, 4);
}

} // namespace
} // namespace postwick::platform
