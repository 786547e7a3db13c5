#pragma once

#include <mutex>
#include <vector>

#include "core/platform/Clock.h"
#include "core/platform/Sleeper.h"

namespace postwick::platform {

// A clock that moves only when told, and a sleeper that records each pause and
// advances that clock instead of waiting. Tests never sleep for real.
class FakeClock final : public Clock {
public:
    explicit FakeClock(TimePoint start = TimePoint{});
    [[nodiscard]] TimePoint now() const override;
    void set(TimePoint t);
    void advance(std::chrono::milliseconds by);

private:
    mutable std::mutex m_mutex;
    TimePoint m_now;
};

class FakeSleeper final : public Sleeper {
public:
    explicit FakeSleeper(FakeClock* clock = nullptr);
    void sleep(std::chrono::milliseconds duration, const CancellationToken* cancel = nullptr) override;
    [[nodiscard]] std::vector<std::chrono::milliseconds> pauses() const;

private:
    FakeClock* m_clock;
    mutable std::mutex m_mutex;
    std::vector<std::chrono::milliseconds> m_pauses;
};

} // namespace postwick::platform
