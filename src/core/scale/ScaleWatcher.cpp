/*
 * Runs scale discovery on one thread: run repeats round once per roundInterval, and in between
 * either sleeps when no scale is open or keeps calling readOpenScales, whose reads each wait up to
 * readTimeout. round compares the source's listing against m_open and m_unreadable, opens new
 * scales and removes vanished ones. Every change leaves through post, which wraps the event in an
 * executor task guarded by the shared Delivery. m_open and m_unreadable belong to whichever thread
 * runs the rounds, so pollOnce must not overlap the worker.
 */
#include "core/scale/ScaleWatcher.h"

#include <algorithm>
#include <array>
#include <unordered_set>

#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/Clock.h"
#include "core/platform/Executor.h"
#include "core/platform/Sleeper.h"
#include "core/platform/SystemClock.h"
#include "core/platform/SystemLog.h"
#include "core/platform/ThreadSleeper.h"
#include "core/scale/HidError.h"

namespace postwick::scale {

namespace {

const platform::Clock& systemClock()
{
    // Function-local statics, built on first use and shared by every watcher made with the short
    // constructor.
    static const platform::SystemClock clock;
    return clock;
}

platform::Sleeper& threadSleeper()
{
    static platform::ThreadSleeper sleeper;
    return sleeper;
}

} // namespace

ScaleWatcher::ScaleWatcher(HidDeviceSource& source, platform::Executor& executor, platform::SystemLog& log,
                           Listener listener)
    : ScaleWatcher(source, executor, log, std::move(listener), systemClock(), threadSleeper())
{
}

ScaleWatcher::ScaleWatcher(HidDeviceSource& source, platform::Executor& executor, platform::SystemLog& log,
                           Listener listener, const platform::Clock& clock, platform::Sleeper& sleeper)
    : m_source(source)
    , m_executor(executor)
    , m_log(log)
    , m_clock(clock)
    , m_sleeper(sleeper)
    , m_delivery(std::make_shared<Delivery>(Delivery{true, std::move(listener)}))
{
}

ScaleWatcher::~ScaleWatcher()
{
    if (m_worker.joinable()) {
        // request_stop fires the stop_callback in run, which cancels a sleep in progress; join
        // then waits until the thread has closed its handles.
        m_worker.request_stop();
        m_worker.join();
    }
    // Events still queued for the main thread are dropped.
    m_delivery->alive = false;
}

void ScaleWatcher::start()
{
    if (!m_worker.joinable()) {
        m_worker = std::jthread([this](const std::stop_token& stop) { run(stop); });
    }
}

void ScaleWatcher::pollOnce()
{
    // A default stop_token can never be stopped, so this round reads every open scale once.
    round(std::stop_token{});
}

void ScaleWatcher::run(const std::stop_token& stop)
{
    platform::CancellationToken cancel;
    // Bridges the stop_token to the sleeper's cancellation token, so a stop wakes a pause instead
    // of waiting it out.
    const std::stop_callback onStop(stop, [&cancel] { cancel.cancel(); });
    try {
        while (!stop.stop_requested()) {
            const auto roundStart = m_clock.now();
            round(stop);
            while (!stop.stop_requested()) {
                const auto elapsed = m_clock.now() - roundStart;
                // A clock set back ends the round rather than stretching it.
                if (elapsed < decltype(elapsed)::zero() || elapsed >= roundInterval) {
                    break;
                }
                if (m_open.empty()) {
                    // Rounded up so the pause never ends just short of the interval; for example,
                    // 999.4 ms left sleeps 1000 ms.
                    m_sleeper.sleep(std::chrono::ceil<std::chrono::milliseconds>(roundInterval - elapsed), &cancel);
                }
                else {
                    // With scales open the loop reads instead of sleeping; each pass returns after
                    // the reads deliver or time out, and then the elapsed time is checked again.
                    readOpenScales(stop);
                }
            }
        }
    }
    catch (const CancelledError&) {
    }
    catch (const std::exception& error) {
        m_log.write(std::string("The USB scale watcher stopped: ") + error.what());
    }
    // The handles belong to this thread.
    m_open.clear();
}

void ScaleWatcher::round(const std::stop_token& stop)
{
    const auto listing = m_source.enumerate();
    // hidraw lists a device once per top-level collection; its first entry carries the
    // primary usage page.
    std::vector<const HidDeviceInfo*> scales;
    std::unordered_set<std::string> seen;
    for (const auto& entry : listing) {
        // insert(...).second is true only for a path's first entry, so later collections of the
        // same device are skipped even if they carry the scale page.
        if (seen.insert(entry.path).second && entry.usagePage == scaleUsagePage) {
            scales.push_back(&entry);
        }
    }
    const auto listed = [&scales](const std::string& path) {
        return std::any_of(scales.begin(), scales.end(),
                           [&](const HidDeviceInfo* scale) { return scale->path == path; });
    };

    // Oldest first, so that the current scale goes last and no older one becomes current
    // on the way out.
    for (std::size_t i = 0; i < m_open.size();) {
        if (listed(m_open[i].path)) {
            ++i;
        }
        else {
            // removeScale shifts the next scale into index i, so i is not advanced.
            removeScale(i);
        }
    }
    // A path that vanished from the listing is forgotten, so it is retried and logged again if it
    // returns.
    bool unreadableChanged = std::erase_if(m_unreadable, [&](const std::string& path) { return !listed(path); }) > 0;

    for (const auto* scale : scales) {
        if (isOpen(scale->path)) {
            continue;
        }
        const std::string name = scale->product.empty() ? defaultName : scale->product;
        try {
            auto device = m_source.open(scale->path);
            m_open.push_back({scale->path, std::move(device)});
            // The erase is written first so that it runs even when unreadableChanged is already
            // true.
            unreadableChanged = std::erase(m_unreadable, scale->path) > 0 || unreadableChanged;
            // Posted before the UnreadableChanged event below, and the executor delivers them in
            // that order.
            post({.kind = ScaleEvent::Kind::Attached, .path = scale->path, .name = name});
        }
        catch (const HidError& error) {
            // Retried every round, logged once while it stays unreadable.
            if (std::find(m_unreadable.begin(), m_unreadable.end(), scale->path) == m_unreadable.end()) {
                m_unreadable.push_back(scale->path);
                unreadableChanged = true;
                m_log.write("The USB scale \"" + name + "\" at " + scale->path + " cannot be opened: " + error.what());
            }
        }
    }
    if (unreadableChanged) {
        // The whole current list is copied into the event, so the tracker replaces its copy
        // instead of merging.
        post({.kind = ScaleEvent::Kind::UnreadableChanged, .unreadable = m_unreadable});
    }
    readOpenScales(stop);
}

void ScaleWatcher::readOpenScales(const std::stop_token& stop)
{
    std::array<std::uint8_t, 64> buffer{};
    for (std::size_t i = 0; i < m_open.size() && !stop.stop_requested();) {
        try {
            // min keeps the length within the buffer; a zero length, as on a timeout, posts
            // nothing.
            const std::size_t length = std::min(m_open[i].device->read(buffer, readTimeout), buffer.size());
            if (length > 0) {
                post({.kind = ScaleEvent::Kind::Report,
                      .path = m_open[i].path,
                      .report = std::vector<std::uint8_t>(buffer.begin(), buffer.begin() + length)});
            }
            ++i;
        }
        catch (const HidError&) {
            // A read error drops the scale; the next scale slides into index i, so i stays.
            removeScale(i);
        }
    }
}

void ScaleWatcher::removeScale(std::size_t index)
{
    std::string path = std::move(m_open[index].path);
    m_open.erase(m_open.begin() + static_cast<std::ptrdiff_t>(index));
    post({.kind = ScaleEvent::Kind::Removed, .path = std::move(path)});
}

bool ScaleWatcher::isOpen(const std::string& path) const
{
    return std::any_of(m_open.begin(), m_open.end(), [&](const OpenScale& scale) { return scale.path == path; });
}

void ScaleWatcher::post(ScaleEvent event)
{
    // The task holds its own shared_ptr to Delivery and owns the event, so it stays valid after
    // the watcher is gone; alive is checked when the task runs on the main thread.
    m_executor.post([delivery = m_delivery, event = std::move(event)] {
        if (delivery->alive) {
            delivery->listener(event);
        }
    });
}

} // namespace postwick::scale
