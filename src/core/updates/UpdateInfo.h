#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace postwick::updates {

// One version the update feed offers.
struct UpdateInfo {
    std::string version;
    std::string url; // where the archive is downloaded from
    std::string notes;
    std::optional<std::int64_t> size; // the archive's size in bytes, as the feed announces it

    bool operator==(const UpdateInfo&) const = default;
};

} // namespace postwick::updates
