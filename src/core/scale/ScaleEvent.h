#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace postwick::scale {

// What the scale watcher hands to the main thread, one event at a time and in order.
struct ScaleEvent {
    enum class Kind {
        // A matching scale was opened: `path`, `name`.
        Attached,
        // An attached scale went away or could no longer be read: `path`.
        Removed,
        // An attached scale sent an input report: `path`, `report`.
        Report,
        // The matching scales that cannot be opened changed: `unreadable` lists them all.
        UnreadableChanged,
    };

    Kind kind = Kind::Attached;
    std::string path;
    std::string name;
    std::vector<std::uint8_t> report;
    std::vector<std::string> unreadable;

    bool operator==(const ScaleEvent&) const = default;
};

} // namespace postwick::scale
