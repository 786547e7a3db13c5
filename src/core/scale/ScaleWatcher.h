#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "core/scale/HidDevice.h"
#include "core/scale/HidDeviceSource.h"
#include "core/scale/ScaleEvent.h"

namespace postwick::platform {
class Clock;
class Executor;
class Sleeper;
class SystemLog;
} // namespace postwick::platform

namespace postwick::scale {

// Follows the USB postal scales (HID usage page 0x8D) of a device source. The HID library
// has no hot-plug notices, so one worker thread owns every call into the source: each round
// lists the devices, opens new scales and drops vanished ones, and between rounds reads the
// open scales. Every event reaches `listener` on the main thread through the executor, in
// order, and never after the watcher is destroyed.
class ScaleWatcher final {
public:
    using Listener = std::function<void(const ScaleEvent&)>;

    static constexpr std::chrono::milliseconds roundInterval{1000};
    static constexpr std::chrono::milliseconds readTimeout{100};
    static constexpr std::uint16_t scaleUsagePage = 0x8D;
    // Shown for a scale whose device gives no product name.
    static constexpr const char* defaultName = "USB Scale";

    // The source, executor and log outlive the watcher. Rounds are timed by the system clock.
    ScaleWatcher(HidDeviceSource& source, platform::Executor& executor, platform::SystemLog& log, Listener listener);
    ScaleWatcher(HidDeviceSource& source, platform::Executor& executor, platform::SystemLog& log, Listener listener,
                 const platform::Clock& clock, platform::Sleeper& sleeper);
    // Stops the worker (within about 50 ms of the current read or pause) and closes every
    // device on it.
    ~ScaleWatcher();
    ScaleWatcher(const ScaleWatcher&) = delete;
    ScaleWatcher& operator=(const ScaleWatcher&) = delete;

    // Starts the worker thread, which runs a round every second; later calls do nothing.
    void start();
    // One round: list the devices, attach new scales, remove gone ones, then read each open
    // scale once. Tests call it by hand without start(); never while the worker runs.
    void pollOnce();

private:
    struct OpenScale {
        std::string path;
        std::unique_ptr<HidDevice> device;
    };
    struct Delivery {
        // Read and written on the main thread only.
        bool alive = true;
        Listener listener;
    };

    void run(const std::stop_token& stop);
    void round(const std::stop_token& stop);
    void readOpenScales(const std::stop_token& stop);
    [[nodiscard]] bool isOpen(const std::string& path) const;
    void removeScale(std::size_t index);
    void post(ScaleEvent event);

    HidDeviceSource& m_source;
    platform::Executor& m_executor;
    platform::SystemLog& m_log;
    const platform::Clock& m_clock;
    platform::Sleeper& m_sleeper;
    std::shared_ptr<Delivery> m_delivery;

    // Owned by whichever thread runs the rounds.
    std::vector<OpenScale> m_open;
    // Matching scales that failed to open, by path, in listing order of their first failure.
    std::vector<std::string> m_unreadable;

    // Last: stopped and joined before anything above goes away.
    std::jthread m_worker;
};

} // namespace postwick::scale
