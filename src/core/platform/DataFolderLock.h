#pragma once

#include <filesystem>
#include <optional>

namespace postwick::platform {

// Keeps a second process off the same data folder: an exclusive flock on "<folder>/.lock",
// held while this object lives and released by the system if the process dies.
class DataFolderLock final {
public:
    // The lock, or nothing when another process (or another lock in this one) holds it.
    // Throws SystemError when the lock file cannot be opened.
    [[nodiscard]] static std::optional<DataFolderLock> acquire(const std::filesystem::path& folder);

    DataFolderLock(DataFolderLock&& other) noexcept;
    DataFolderLock& operator=(DataFolderLock&& other) noexcept;
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;
    ~DataFolderLock();

private:
    explicit DataFolderLock(int descriptor) noexcept
        : m_descriptor(descriptor)
    {
    }

    int m_descriptor = -1;
};

} // namespace postwick::platform
