#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace postwick::test {

// One entry of an update archive a test writes.
struct ArchiveEntry {
    // libarchive writes no hard links, FIFOs or devices into a zip.
    enum class Kind { File, Folder, Symlink };
    std::string name;
    Kind kind = Kind::File;
    std::string content; // a file's bytes, or a link's target
    unsigned mode = 0644;
};

// Releases made the way the release tool makes them: zips written with libarchive,
// signed with `postwick-sign` (a key of the test's own).
class UpdateRelease final {
public:
    // Makes a key pair in folder with postwick-sign keygen.
    explicit UpdateRelease(const std::filesystem::path& folder);

    [[nodiscard]] const std::string& publicKey() const noexcept { return m_publicKey; }
    // A well-formed installation's entries: Postwick.app/ with VERSION and an executable bin/postwick.
    [[nodiscard]] static std::vector<ArchiveEntry> app(const std::string& version,
                                                       const std::string& program = "#!/bin/sh\nexit 0\n");
    static void writeZip(const std::filesystem::path& zip, const std::vector<ArchiveEntry>& entries);
    // Writes zip.sig with postwick-sign sign.
    void sign(const std::filesystem::path& zip) const;

    [[nodiscard]] static std::filesystem::path signTool();

private:
    std::filesystem::path m_key;
    std::string m_publicKey;
};

} // namespace postwick::test
