/*
 * When the configured tool is run with a time limit, it runs on a fresh PosixProcessRunner while a
 * watcher thread asks the fault predicate every 20 ms. Once the predicate holds, or patience has
 * passed, the watcher shuts that runner down, and the SystemError that follows becomes
 * ToolTimedOut. Any other call goes to the shared m_others runner.
 */
#include "support/FaultTimedRunner.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/Error.h"
#include "core/platform/ToolTimedOut.h"

namespace postwick::test {
namespace {

constexpr std::chrono::milliseconds askEvery{20};

} // namespace

FaultTimedRunner::FaultTimedRunner(std::string tool)
    : m_tool(std::move(tool))
{
}

platform::ProcessResult FaultTimedRunner::run(const std::string& program, const std::vector<std::string>& arguments,
                                              const std::string& standardInput, TimeLimit timeLimit)
{
    if (program != m_tool || !timeLimit) {
        return m_others.run(program, arguments, standardInput, timeLimit);
    }
    // A runner of its own: stopping one is for good.
    platform::PosixProcessRunner runner;
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool stopped = false;
    std::thread watcher([&] {
        const auto giveUp = std::chrono::steady_clock::now() + patience;
        std::unique_lock lock(mutex);
        // wait_for returns true once finished is set, so the watcher leaves without stopping
        // anything after the run has ended. The predicate is asked with the lock released, so a
        // slow check never delays joined().
        while (!ended.wait_for(lock, askEvery, [&] { return finished; })) {
            lock.unlock();
            bool inPlace = false;
            try {
                inPlace = m_faultInPlace && m_faultInPlace();
            }
            catch (const std::exception&) { // NOLINT(bugprone-empty-catch): not in place yet
            }
            lock.lock();
            // finished is checked again under the lock, so a run that ended while the predicate
            // was being asked is never marked stopped.
            if ((inPlace || std::chrono::steady_clock::now() >= giveUp) && !finished) {
                stopped = true;
                runner.shutDown();
                return;
            }
        }
    });
    const auto joined = [&] {
        {
            const std::lock_guard lock(mutex);
            finished = true;
        }
        ended.notify_all();
        watcher.join();
        return stopped;
    };
    try {
        platform::ProcessResult result = runner.run(program, arguments, standardInput);
        (void)joined();
        return result;
    }
    catch (const SystemError&) {
        // Only a SystemError raised after the watcher stopped the runner becomes a time-out; any
        // other failure is rethrown unchanged.
        if (joined()) {
            throw platform::ToolTimedOut::after(program, *timeLimit);
        }
        throw;
    }
    catch (...) {
        (void)joined();
        throw;
    }
}

} // namespace postwick::test
