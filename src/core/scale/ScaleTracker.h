#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "core/scale/ScaleEvent.h"
#include "core/scale/ScaleState.h"

namespace postwick::scale {

// The scale's state rules over every attached scale, tracked by device path. The current
// scale is the most recently attached one still present: only its reports count and its
// name is shown. `connected` holds while any scale is attached.
class ScaleTracker final {
public:
    [[nodiscard]] const ScaleState& state() const noexcept { return m_state; }
    // Matching scales that are present but cannot be opened (device paths).
    [[nodiscard]] const std::vector<std::string>& unreadable() const noexcept { return m_unreadable; }

    // One event of the scale watcher, by its kind.
    void apply(const ScaleEvent& event);

    // The scale becomes the current one; the weight and the stable flag stay as they are.
    void attach(const std::string& path, const std::string& name);
    // Removing the current scale clears the weight and makes the previous scale current;
    // removing any other changes nothing.
    void remove(const std::string& path);
    // A report of the current scale sets the stable flag and, when it says so, the weight.
    void report(const std::string& path, std::span<const std::uint8_t> bytes);

private:
    struct Attached {
        std::string path;
        std::string name;
    };

    [[nodiscard]] bool isCurrent(const std::string& path) const;

    ScaleState m_state;
    std::vector<std::string> m_unreadable;
    // In attachment order; the last is the current scale.
    std::vector<Attached> m_attached;
};

} // namespace postwick::scale
