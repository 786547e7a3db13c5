#include "core/platform/ThreadSleeper.h"

#include <algorithm>
#include <thread>

#include "core/platform/CancellationToken.h"

namespace postwick::platform {

namespace {
// The token is a plain flag that cannot wake a waiting thread, so it is polled.
constexpr std::chrono::milliseconds pollInterval{50};
} // namespace

void ThreadSleeper::sleep(std::chrono::milliseconds duration, const CancellationToken* cancel)
{
    const auto deadline = std::chrono::steady_clock::now() + duration;
    for (;;) {
        if (cancel != nullptr) {
            cancel->throwIfCancelled();
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) {
            return;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        std::this_thread::sleep_for(cancel != nullptr ? std::min(left, pollInterval) : deadline - now);
    }
}

} // namespace postwick::platform
