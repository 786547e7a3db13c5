/*
 * Folds the watcher's events into one ScaleState. apply dispatches each event by its kind. attach
 * and remove keep m_attached in attachment order. report lets only the last attached path change
 * the stable flag and the weight. An UnreadableChanged event replaces the unreadable list as a
 * whole.
 */
#include "core/scale/ScaleTracker.h"

#include <algorithm>

#include "core/scale/ScaleReport.h"

namespace postwick::scale {

void ScaleTracker::apply(const ScaleEvent& event)
{
    switch (event.kind) {
    case ScaleEvent::Kind::Attached:
        attach(event.path, event.name);
        break;
    case ScaleEvent::Kind::Removed:
        remove(event.path);
        break;
    case ScaleEvent::Kind::Report:
        report(event.path, event.report);
        break;
    case ScaleEvent::Kind::UnreadableChanged:
        m_unreadable = event.unreadable;
        break;
    }
}

void ScaleTracker::attach(const std::string& path, const std::string& name)
{
    // Re-attaching a path that is already listed moves it to the end instead of listing it twice,
    // so that scale becomes current again.
    std::erase_if(m_attached, [&](const Attached& scale) { return scale.path == path; });
    m_attached.push_back({path, name});
    m_state.connected = true;
    m_state.deviceName = name;
}

void ScaleTracker::remove(const std::string& path)
{
    // Checked before erasing, because after the erase the path is gone and a different scale may
    // be last.
    const bool wasCurrent = isCurrent(path);
    std::erase_if(m_attached, [&](const Attached& scale) { return scale.path == path; });
    if (!wasCurrent) {
        return;
    }
    // Only the weight is cleared here; the stable flag keeps the removed scale's last value until
    // the new current scale reports.
    m_state.ounces.reset();
    m_state.connected = !m_attached.empty();
    m_state.deviceName = m_attached.empty() ? std::string() : m_attached.back().name;
}

void ScaleTracker::report(const std::string& path, std::span<const std::uint8_t> bytes)
{
    if (!isCurrent(path)) {
        return;
    }
    const auto report = ScaleReport::parse(bytes);
    if (!report) {
        return;
    }
    m_state.stable = report->stable();
    // A report with no accepted weight (unstable, or in an unknown unit) leaves the previous
    // weight in place while still updating the stable flag.
    if (const auto ounces = report->acceptedOunces()) {
        m_state.ounces = ounces;
    }
}

bool ScaleTracker::isCurrent(const std::string& path) const
{
    return !m_attached.empty() && m_attached.back().path == path;
}

} // namespace postwick::scale
