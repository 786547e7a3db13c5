#pragma once

#include <filesystem>

#include "support/TemporaryDirectory.h"

namespace postwick::test {

// A folder on a small file system of its own that a test fills and frees again: a tmpfs the
// test mounts where it may (as root), else a folder whose writes the file layer fails with
// ENOSPC while "full" (support/FileLayer.h).
class SmallDisk {
public:
    SmallDisk();
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }
    // Whether it is a real file system (a tmpfs) rather than the file layer.
    [[nodiscard]] bool mounted() const noexcept { return m_mounted; }

    // From now on nothing more fits: a file fills the rest of it.
    void fill();
    // The room fill() took is free again.
    void makeRoom();

private:
    TemporaryDirectory m_scratch;
    std::filesystem::path m_path;
    bool m_mounted = false;
};

} // namespace postwick::test
