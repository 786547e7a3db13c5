#pragma once

#include <filesystem>

namespace postwick::updates {

// An installation: a folder whose name ends in ".app", holding bin/postwick and VERSION.
class Installation final {
public:
    // The installation a program runs from: the parent of its canonical folder.
    [[nodiscard]] static std::filesystem::path ofProgramFolder(const std::filesystem::path& programFolder);
    // Whether this account may replace it: an ".app" folder it owns and can write, in a folder it can write.
    [[nodiscard]] static bool isReplaceable(const std::filesystem::path& installation);
};

} // namespace postwick::updates
