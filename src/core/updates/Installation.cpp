/*
 * Finds the installation around a running program and decides whether this account may replace it.
 */
#include "core/updates/Installation.h"

#include <string>

#include <sys/stat.h>
#include <unistd.h>

namespace postwick::updates {

namespace fs = std::filesystem;

fs::path Installation::ofProgramFolder(const fs::path& programFolder)
{
    std::error_code error;
    const fs::path canonical = fs::canonical(programFolder, error);
    // If the folder can't be resolved, its given path is used, so the parent is taken lexically.
    return (error ? programFolder : canonical).parent_path();
}

bool Installation::isReplaceable(const fs::path& installation)
{
    const std::string name = installation.filename().string();
    if (name.size() <= 4 || name.substr(name.size() - 4) != ".app") {
        return false;
    }
    struct stat info {};
    // lstat doesn't follow links, so a symlink named like an app is refused.
    if (::lstat(installation.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) {
        return false;
    }
    return ::access(installation.c_str(), W_OK) == 0 && ::access(installation.parent_path().c_str(), W_OK) == 0;
}

} // namespace postwick::updates
