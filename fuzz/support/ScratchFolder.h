#pragma once

#include <filesystem>
#include <string_view>

namespace postwick::fuzz {

// A private folder for targets whose parser reads files: emptied before each input, so
// that one input never sees what an earlier one left behind.
class ScratchFolder final {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return m_path; }
    // Empties the folder (the folder itself stays).
    void clear() const;
    // Writes the bytes as a new file of that name in the folder and returns its path.
    [[nodiscard]] std::filesystem::path write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path m_path;
};

} // namespace postwick::fuzz
