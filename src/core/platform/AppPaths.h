#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace postwick::platform {

// Where the system keeps its files. The data folder ($XDG_DATA_HOME/Postwick, else
// ~/.local/share/Postwick; Application Support on macOS) and the per-user temporary
// folder are created 0700 on first use.
class AppPaths final {
public:
    // Uses the environment to find the roots.
    AppPaths();
    // Explicit roots, for tests and the composition root.
    AppPaths(std::filesystem::path dataRoot, std::filesystem::path tempRoot);

    [[nodiscard]] const std::filesystem::path& dataRoot() const noexcept { return m_dataRoot; }
    // <dataRoot>/Postwick, created 0700.
    [[nodiscard]] std::filesystem::path dataFolder() const;
    // A file in the data folder.
    [[nodiscard]] std::filesystem::path dataFile(std::string_view name) const;
    // Per-user temporary folder, created 0700.
    [[nodiscard]] std::filesystem::path tempFolder() const;

    // Creates a new file exclusively (O_EXCL, 0600) in the temporary folder, named
    // prefix + a unique part + suffix, holding the bytes. Throws SystemError.
    [[nodiscard]] std::filesystem::path createTempFile(std::string_view prefix, std::string_view suffix,
                                                       std::string_view bytes = {}) const;

    // Writes the bytes to path atomically: a temporary file in the same folder (0600),
    // write, fsync, rename over path, fsync the folder. Throws SystemError; the old
    // file stays intact on any failure.
    static void writeAtomically(const std::filesystem::path& path, std::string_view bytes);
    // The same for a file meant for other programs (an export): it keeps the mode of the file
    // it replaces, and a new one gets the mode the user's umask gives.
    static void writeSharedAtomically(const std::filesystem::path& path, std::string_view bytes);
    // The same without waiting for the disk: the file is whole and in place for any later
    // process at once, and durable once sync() has returned.
    static void writeAtomicallyUnsynced(const std::filesystem::path& path, std::string_view bytes);
    // Waits until the file's bytes and its name in its folder are on the disk. Throws SystemError.
    static void sync(const std::filesystem::path& path);
    // The same for root/relative, reached from root without following a link: root and each
    // folder of relative must be real folders that exist. Throws SystemError.
    static void writeAtomicallyBelow(const std::filesystem::path& root, const std::filesystem::path& relative,
                                     std::string_view bytes);

    // Moves a file that does not decode out of the way: <name>.corrupt-<time>.
    // Returns the new path (empty when there was no file). Throws SystemError.
    static std::filesystem::path moveAside(const std::filesystem::path& path);

    // Creates each missing folder of path 0700; existing ones are left as they are. Throws SystemError.
    static void createPrivateFolder(const std::filesystem::path& path);

    // Reads a whole file; nothing when it does not exist. Throws SystemError otherwise.
    [[nodiscard]] static std::optional<std::string> readFile(const std::filesystem::path& path);

private:
    std::filesystem::path m_dataRoot;
    std::filesystem::path m_tempRoot;
};

} // namespace postwick::platform
