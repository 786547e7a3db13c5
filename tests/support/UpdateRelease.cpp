/*
 * Builds zip archives from ArchiveEntry lists with libarchive and signs them with the
 * postwick-sign tool at the build-defined POSTWICK_SIGN_PATH. The constructor runs keygen once,
 * writing the key to folder/release.key and keeping the trimmed output as the public key. sign()
 * reuses that key file. Every tool run goes through run(), which throws with the tool's stderr on
 * a nonzero exit.
 */
#include "support/UpdateRelease.h"

#include <memory>
#include <stdexcept>

#include <archive.h>
#include <archive_entry.h>

#include "core/platform/PosixProcessRunner.h"

namespace postwick::test {

namespace {

// These deleters let unique_ptr free the libarchive objects on every path, including the throws in
// writeZip.
struct WriteDeleter {
    void operator()(archive* a) const noexcept { archive_write_free(a); }
};
struct EntryDeleter {
    void operator()(archive_entry* e) const noexcept { archive_entry_free(e); }
};

// Runs the tool with default stdin and time limit and returns its stdout.
std::string run(const std::vector<std::string>& arguments)
{
    platform::PosixProcessRunner runner;
    const auto result = runner.run(UpdateRelease::signTool().string(), arguments);
    if (result.exitStatus != 0) {
        throw std::runtime_error("postwick-sign failed: " + result.standardError);
    }
    return result.standardOutput;
}

} // namespace

std::filesystem::path UpdateRelease::signTool()
{
    return POSTWICK_SIGN_PATH;
}

UpdateRelease::UpdateRelease(const std::filesystem::path& folder)
    : m_key(folder / "release.key")
{
    m_publicKey = run({"keygen", m_key.string()});
    // Trailing newlines are stripped: "abc\r\n" becomes "abc".
    while (!m_publicKey.empty() && (m_publicKey.back() == '\n' || m_publicKey.back() == '\r')) {
        m_publicKey.pop_back();
    }
}

// Each folder is listed before its contents, and folder names end in "/".
std::vector<ArchiveEntry> UpdateRelease::app(const std::string& version, const std::string& program)
{
    using Kind = ArchiveEntry::Kind;
    return {
        {"Postwick.app/", Kind::Folder, "", 0755},
        {"Postwick.app/VERSION", Kind::File, version + "\n", 0644},
        {"Postwick.app/bin/", Kind::Folder, "", 0755},
        {"Postwick.app/bin/postwick", Kind::File, program, 0755},
    };
}

void UpdateRelease::writeZip(const std::filesystem::path& zip, const std::vector<ArchiveEntry>& entries)
{
    const std::unique_ptr<archive, WriteDeleter> out(archive_write_new());
    archive_write_set_format_zip(out.get());
    if (archive_write_open_filename(out.get(), zip.c_str()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot create " + zip.string());
    }
    for (const auto& item : entries) {
        const std::unique_ptr<archive_entry, EntryDeleter> entry(archive_entry_new());
        archive_entry_set_pathname(entry.get(), item.name.c_str());
        // Sets only the permission bits; the switch below sets the file type.
        archive_entry_set_perm(entry.get(), item.mode);
        switch (item.kind) {
        case ArchiveEntry::Kind::File:
            archive_entry_set_filetype(entry.get(), AE_IFREG);
            // A regular file's size must be in its header before its data is written.
            archive_entry_set_size(entry.get(), static_cast<la_int64_t>(item.content.size()));
            break;
        case ArchiveEntry::Kind::Folder:
            archive_entry_set_filetype(entry.get(), AE_IFDIR);
            break;
        case ArchiveEntry::Kind::Symlink:
            archive_entry_set_filetype(entry.get(), AE_IFLNK);
            archive_entry_set_symlink(entry.get(), item.content.c_str());
            break;
        }
        // Results of ARCHIVE_WARN or better are accepted; only worse results throw.
        if (archive_write_header(out.get(), entry.get()) < ARCHIVE_WARN) {
            throw std::runtime_error(std::string("cannot add ") + item.name + ": " + archive_error_string(out.get()));
        }
        // Folders write no data, and a symlink's target travels in its header, so only files send
        // content here.
        if (item.kind == ArchiveEntry::Kind::File && !item.content.empty()) {
            (void)archive_write_data(out.get(), item.content.data(), item.content.size());
        }
    }
    // Closing writes the zip's central directory; until then the file is incomplete.
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        throw std::runtime_error("cannot finish " + zip.string());
    }
}

// The tool's output is discarded, and a failed signing throws through run().
void UpdateRelease::sign(const std::filesystem::path& zip) const
{
    (void)run({"sign", m_key.string(), zip.string()});
}

} // namespace postwick::test
