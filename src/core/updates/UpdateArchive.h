#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace postwick::updates {

// Unpacks an update archive (zip) into a folder with libarchive's guards on: no "..", no
// absolute paths, nothing through a symlink. Hard links, devices, FIFOs and symlinks that are
// absolute or leave their top-level ".app" folder are refused; set-id bits are never kept and
// the umask applies. Any error fails the whole unpack (PostwickError, code 10).
class UpdateArchive final {
public:
    // The top-level names of the archive, in the order they first appear.
    [[nodiscard]] static std::vector<std::string> extract(const std::filesystem::path& zip,
                                                          const std::filesystem::path& into);
    // The first top-level name ending in ".app" that is a real folder under into; throws
    // PostwickError 10 "The update archive didn't contain an app." when there is none.
    [[nodiscard]] static std::filesystem::path findApp(const std::filesystem::path& into,
                                                       const std::vector<std::string>& topLevel);
};

} // namespace postwick::updates
