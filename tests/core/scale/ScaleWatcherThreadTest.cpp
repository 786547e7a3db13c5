#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/CapturingSystemLog.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/ThreadSleeper.h"
#include "core/scale/FakeHidDeviceSource.h"
#include "core/scale/HidapiDeviceSource.h"
#include "core/scale/ScaleWatcher.h"

namespace postwick::scale {
namespace {

using namespace std::chrono_literals;

// Wraps a real or fake source for the worker thread: counts rounds (listings), notes the
// thread each device is closed on, and lets an empty read take its time-out on the fake
// clock, as a real read would.
class ObservedSource final : public HidDeviceSource {
public:
    ObservedSource(HidDeviceSource& inner, platform::FakeClock& clock)
        : m_inner(inner)
        , m_clock(clock)
    {
    }

    [[nodiscard]] std::vector<HidDeviceInfo> enumerate() override
    {
        auto listing = m_inner.enumerate();
        {
            std::lock_guard lock(m_mutex);
            ++m_rounds;
        }
        m_changed.notify_all();
        return listing;
    }

    [[nodiscard]] std::unique_ptr<HidDevice> open(const std::string& path) override
    {
        return std::make_unique<Device>(*this, m_inner.open(path));
    }

    // Waits (for the worker, not for time) until `rounds` listings were made.
    [[nodiscard]] bool waitForRounds(int rounds)
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_rounds >= rounds; });
    }

    [[nodiscard]] std::vector<std::thread::id> closedOn() const
    {
        std::lock_guard lock(m_mutex);
        return m_closedOn;
    }

private:
    class Device final : public HidDevice {
    public:
        Device(ObservedSource& owner, std::unique_ptr<HidDevice> inner)
            : m_owner(owner)
            , m_inner(std::move(inner))
        {
        }
        ~Device() override
        {
            m_inner.reset();
            std::lock_guard lock(m_owner.m_mutex);
            m_owner.m_closedOn.push_back(std::this_thread::get_id());
        }
        Device(const Device&) = delete;
        Device& operator=(const Device&) = delete;

        [[nodiscard]] std::size_t read(std::span<std::uint8_t> buffer, std::chrono::milliseconds timeout) override
        {
            const std::size_t length = m_inner->read(buffer, timeout);
            if (length == 0) {
                m_owner.m_clock.advance(timeout);
            }
            return length;
        }

    private:
        ObservedSource& m_owner;
        std::unique_ptr<HidDevice> m_inner;
    };

    HidDeviceSource& m_inner;
    platform::FakeClock& m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_rounds = 0;
    std::vector<std::thread::id> m_closedOn;
};

// The first pause passes on the fake clock at once; later ones block for real, for a minute,
// until the watcher is stopped, which must cut them short.
class FirstPauseFree final : public platform::Sleeper {
public:
    static constexpr std::chrono::milliseconds laterPause{60'000};

    explicit FirstPauseFree(platform::FakeClock& clock)
        : m_fake(&clock)
    {
    }
    void sleep(std::chrono::milliseconds duration, const platform::CancellationToken* cancel) override
    {
        if (!m_used) {
            m_used = true;
            m_fake.sleep(duration, cancel);
            return;
        }
        m_real.sleep(std::max(duration, laterPause), cancel);
    }

private:
    bool m_used = false;
    platform::FakeSleeper m_fake;
    platform::ThreadSleeper m_real;
};

class ScaleWatcherThreadTest : public ::testing::Test {
protected:
    // Starts a watcher over `source`, waits for two rounds, runs the main queue and destroys the watcher.
    void runTwoRounds(ObservedSource& source)
    {
        auto watcher = std::make_unique<ScaleWatcher>(
            source, executor, log, [this](const ScaleEvent& event) { events.push_back(event); }, clock, sleeper);
        watcher->start();
        watcher->start();
        ASSERT_TRUE(source.waitForRounds(2));
        executor.runAll();
        const auto before = std::chrono::steady_clock::now();
        watcher.reset();
        stopTook = std::chrono::steady_clock::now() - before;
    }

    platform::FakeClock clock;
    FirstPauseFree sleeper{clock};
    platform::ManualExecutor executor;
    platform::CapturingSystemLog log;
    std::vector<ScaleEvent> events;
    std::chrono::steady_clock::duration stopTook{};
};

TEST_F(ScaleWatcherThreadTest, HidapiSource_TwoRoundsWithoutDevices_StopCutsThePauseShort)
{
    HidapiDeviceSource hidapi;
    ObservedSource source(hidapi, clock);
    runTwoRounds(source);
    EXPECT_LT(stopTook, FirstPauseFree::laterPause / 2);
    // No scale on a build machine.
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(ScaleWatcherThreadTest, FakeScale_AttachedReadAndClosedOnTheWorker)
{
    FakeHidDeviceSource fake;
    fake.setListing({FakeHidDeviceSource::scale("/dev/hidraw4", "Dymo")});
    fake.queueReport("/dev/hidraw4", {3, 4, 11, 0, 30, 0});
    ObservedSource source(fake, clock);
    runTwoRounds(source);
    EXPECT_LT(stopTook, FirstPauseFree::laterPause / 2);
    ASSERT_EQ(events.size(), 2U);
    EXPECT_EQ(events[0].kind, ScaleEvent::Kind::Attached);
    EXPECT_EQ(events[1].report, (std::vector<std::uint8_t>{3, 4, 11, 0, 30, 0}));
    EXPECT_EQ(fake.openDevices(), 0U);
    ASSERT_EQ(source.closedOn().size(), 1U);
    EXPECT_NE(source.closedOn()[0], std::this_thread::get_id());
}

} // namespace
} // namespace postwick::scale
