/*
 * FakeClock holds a time point under a mutex that moves only through set() and advance().
 * FakeSleeper records each pause and, when given a clock, advances it by the pause, so a caller
 * sees time pass at once; without a clock it only records.
 */
#include "core/platform/FakeTime.h"

#include "core/platform/CancellationToken.h"

namespace postwick::platform {

FakeClock::FakeClock(TimePoint start)
    : m_now(start)
{
}

TimePoint FakeClock::now() const
{
    std::lock_guard lock(m_mutex);
    return m_now;
}

void FakeClock::set(TimePoint t)
{
    std::lock_guard lock(m_mutex);
    m_now = t;
}

void FakeClock::advance(std::chrono::milliseconds by)
{
    std::lock_guard lock(m_mutex);
    m_now += by;
}

FakeSleeper::FakeSleeper(FakeClock* clock)
    : m_clock(clock)
{
}

void FakeSleeper::sleep(std::chrono::milliseconds duration, const CancellationToken* cancel)
{
    // The token is checked before anything is recorded, so a throw here leaves neither a pause nor
    // a clock move.
    if (cancel != nullptr) {
        cancel->throwIfCancelled();
    }
    {
        std::lock_guard lock(m_mutex);
        m_pauses.push_back(duration);
    }
    if (m_clock != nullptr) {
        m_clock->advance(duration);
    }
}

std::vector<std::chrono::milliseconds> FakeSleeper::pauses() const
{
    std::lock_guard lock(m_mutex);
    return m_pauses;
}

} // namespace postwick::platform
