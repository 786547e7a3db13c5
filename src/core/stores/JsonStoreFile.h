#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace postwick::stores {

// A store's JSON file, replaced whole and atomically on every save. A file whose content
// cannot be used is moved aside (<name>.corrupt-<time>) before anything overwrites it.
class JsonStoreFile final {
public:
    explicit JsonStoreFile(std::filesystem::path path);

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }

    // The file's text; nothing when there is no file. A file that cannot be read is
    // treated like one that does not decode.
    [[nodiscard]] std::optional<std::string> read();
    // The text read did not decode: keep it out of the way of the next write.
    void setAside();
    // Where the last unusable file went; nothing before one was moved aside.
    [[nodiscard]] const std::optional<std::filesystem::path>& movedTo() const noexcept { return m_movedTo; }
    // An unusable file could not be moved aside yet: it stays where it is, and nothing is written.
    [[nodiscard]] bool waitsToMoveAside() const noexcept { return m_mustMoveAside; }
    // Writes the text; false when it was not written (a failed write, or an unusable
    // file that still could not be moved aside).
    bool write(std::string_view text);

private:
    std::filesystem::path m_path;
    bool m_mustMoveAside = false;
    std::optional<std::filesystem::path> m_movedTo;
};

} // namespace postwick::stores
