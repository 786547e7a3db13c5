// postwick-sign: makes what a release needs.
//   keygen PRIVATE-KEY-FILE          writes a new Ed25519 private key (0600), prints the public key (base64)
//   pack FOLDER ZIP                  zips FOLDER so that the archive's top level holds its name ("Postwick.app/")
//   sign PRIVATE-KEY-FILE ARCHIVE    writes ARCHIVE.sig: 64 raw bytes, Ed25519 over the whole archive
//   verify PUBLIC-KEY ARCHIVE [SIG]  exit 0 when SIG (default ARCHIVE.sig) is the key's signature
//   feed VERSION URL [NOTES] [ARCHIVE]  prints the update feed; its size is ARCHIVE's when given
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/text/Base64.h"
#include "core/updates/UpdateSignature.h"

namespace fs = std::filesystem;
using postwick::updates::UpdateSignature;

namespace {

// Maps the first argument to one of five release steps and runs it. Each step reads its inputs
// whole into memory, works through OpenSSL's EVP interface or libarchive, and writes any output
// file through writeAll. The deleter structs let unique_ptr free the OpenSSL and libarchive
// handles when a step returns. Every error goes through fail, which prints a message and exits
// with status 2, so steps never return an error value; only verify returns 1, for a bad signature.
struct KeyDeleter {
    void operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }
};
struct ContextDeleter {
    void operator()(EVP_PKEY_CTX* context) const noexcept { EVP_PKEY_CTX_free(context); }
};
struct MdDeleter {
    void operator()(EVP_MD_CTX* context) const noexcept { EVP_MD_CTX_free(context); }
};
struct WriteDeleter {
    void operator()(archive* a) const noexcept { archive_write_free(a); }
};
using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// Never returns, so a failed check needs no else branch; status 2 is also what main returns on a
// usage error.
[[noreturn]] void fail(const std::string& text)
{
    std::cerr << "postwick-sign: " << text << '\n';
    std::exit(2);
}

// An unreadable path ends the program instead of giving an empty string; a readable empty file
// does give an empty string.
std::string readAll(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        fail("cannot read " + path.string());
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The mode only applies when open creates the file; an existing file is truncated and keeps its
// permissions. A short write counts as a failure, and errno from whichever call failed goes into
// the message.
void writeAll(const fs::path& path, const std::string& bytes, mode_t mode)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) || ::close(fd) != 0) {
        fail("cannot write " + path.string() + ": " + std::strerror(errno));
    }
}

// The file must hold the raw 32-byte key that keygen writes, not PEM; with any other length
// OpenSSL returns null and the program stops.
Key privateKey(const fs::path& file)
{
    const std::string raw = readAll(file);
    Key key(EVP_PKEY_new_raw_private_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(raw.data()),
                                         raw.size()));
    if (!key) {
        fail(file.string() + " is not an Ed25519 private key");
    }
    return key;
}

std::string publicKeyOf(EVP_PKEY* key)
{
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    // On success length holds the number of bytes written, and the resize trims the string to
    // exactly that many.
    if (EVP_PKEY_get_raw_public_key(key, reinterpret_cast<unsigned char*>(raw.data()), &length) != 1) {
        fail("cannot read the public key");
    }
    raw.resize(length);
    return postwick::text::toBase64(raw);
}

int keygen(const fs::path& file)
{
    EVP_PKEY* made = nullptr;
    const std::unique_ptr<EVP_PKEY_CTX, ContextDeleter> context(EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
    if (!context || EVP_PKEY_keygen_init(context.get()) != 1 || EVP_PKEY_keygen(context.get(), &made) != 1) {
        fail("cannot make a key");
    }
    const Key key(made);
    std::string raw(32, '\0');
    std::size_t length = raw.size();
    EVP_PKEY_get_raw_private_key(key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
    // The key file is written before the public key is printed, so a failed write prints nothing.
    writeAll(file, raw, 0600);
    std::cout << publicKeyOf(key.get()) << '\n';
    return 0;
}

int sign(const fs::path& keyFile, const fs::path& archiveFile)
{
    const Key key = privateKey(keyFile);
    const std::string message = readAll(archiveFile);
    const std::unique_ptr<EVP_MD_CTX, MdDeleter> context(EVP_MD_CTX_new());
    std::string signature(64, '\0');
    std::size_t length = signature.size();
    // Ed25519 signs in one shot, so no digest is passed and the whole message goes to a single
    // EVP_DigestSign call; this is why the archive is read fully into memory.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1 ||
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
                       reinterpret_cast<const unsigned char*>(message.data()), message.size()) != 1) {
        fail("cannot sign " + archiveFile.string());
    }
    // The .sig name next to the archive is the default that main gives verify.
    writeAll(archiveFile.string() + ".sig", signature, 0644);
    return 0;
}

void addEntry(archive* out, const fs::path& file, const std::string& name)
{
    struct stat info {};
    // lstat rather than stat, so a symbolic link is stored as a link instead of as its target.
    if (::lstat(file.c_str(), &info) != 0) {
        fail("cannot read " + file.string());
    }
    archive_entry* entry = archive_entry_new();
    archive_entry_copy_stat(entry, &info);
    archive_entry_set_pathname(entry, name.c_str());
    std::string bytes;
    // Only regular files carry data; an empty file skips archive_write_data, and sockets or
    // devices end the program.
    if (S_ISLNK(info.st_mode)) {
        archive_entry_set_symlink(entry, fs::read_symlink(file).c_str());
    }
    else if (S_ISREG(info.st_mode)) {
        bytes = readAll(file);
    }
    else if (!S_ISDIR(info.st_mode)) {
        fail(file.string() + " is neither a file, a folder nor a link");
    }
    if (archive_write_header(out, entry) != ARCHIVE_OK ||
        (!bytes.empty() && archive_write_data(out, bytes.data(), bytes.size()) < 0)) {
        fail(std::string("cannot write the archive: ") + archive_error_string(out));
    }
    archive_entry_free(entry);
}

int pack(const fs::path& folder, const fs::path& zip)
{
    const std::unique_ptr<archive, WriteDeleter> out(archive_write_new());
    archive_write_set_format_zip(out.get());
    if (archive_write_open_filename(out.get(), zip.c_str()) != ARCHIVE_OK) {
        fail("cannot create " + zip.string());
    }
    // A trailing slash leaves no filename after normalizing, so parent_path is used:
    // "build/Postwick.app/" gives base "build/Postwick.app" and top "Postwick.app".
    const fs::path base =
        folder.lexically_normal().has_filename() ? folder.lexically_normal() : folder.lexically_normal().parent_path();
    const std::string top = base.filename().string();
    addEntry(out.get(), base, top + "/");
    std::vector<fs::path> files;
    // The iterator does not descend into linked folders by default, so those links are stored as
    // links.
    for (const auto& item : fs::recursive_directory_iterator(base)) {
        files.push_back(item.path());
    }
    // Paths compare element by element, so a folder sorts before its contents and the archive
    // order is the same on every run.
    std::sort(files.begin(), files.end());
    for (const auto& file : files) {
        std::string name = top + "/" + file.lexically_relative(base).string();
        // symlink_status keeps a link to a folder from getting a trailing slash, so it is stored
        // as a link.
        if (fs::is_directory(fs::symlink_status(file))) {
            name += "/";
        }
        addEntry(out.get(), file, name);
    }
    if (archive_write_close(out.get()) != ARCHIVE_OK) {
        fail("cannot finish " + zip.string());
    }
    return 0;
}

int verify(const std::string& publicKey, const fs::path& archiveFile, const fs::path& signatureFile)
{
    // The signature file is read whole, and UpdateSignature decides whether it matches.
    const bool good = UpdateSignature::verifyFile(archiveFile, readAll(signatureFile), publicKey);
    std::cout << (good ? "good" : "bad") << '\n';
    return good ? 0 : 1;
}

int feed(const std::vector<std::string>& args)
{
    // "notes" and "size" are set only when their arguments are given; size is the archive's byte
    // count.
    nlohmann::json document = {{"version", args.at(0)}, {"url", args.at(1)}};
    if (args.size() > 2) {
        document["notes"] = args[2];
    }
    if (args.size() > 3) {
        document["size"] = fs::file_size(args[3]);
    }
    std::cout << document.dump(2) << '\n';
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    if (command == "keygen" && args.size() == 2) {
        return keygen(args[1]);
    }
    if (command == "pack" && args.size() == 3) {
        return pack(args[1], args[2]);
    }
    if (command == "sign" && args.size() == 3) {
        return sign(args[1], args[2]);
    }
    if (command == "verify" && (args.size() == 3 || args.size() == 4)) {
        return verify(args[1], args[2], args.size() == 4 ? fs::path(args[3]) : fs::path(args[2] + ".sig"));
    }
    if (command == "feed" && args.size() >= 3 && args.size() <= 5) {
        // feed gets the arguments without the command name, so index 0 is VERSION.
        return feed({args.begin() + 1, args.end()});
    }
    std::cerr
        << "usage: postwick-sign keygen KEY | pack FOLDER ZIP | sign KEY ARCHIVE | verify PUBLIC-KEY ARCHIVE [SIG]"
           " | feed VERSION URL [NOTES] [ARCHIVE]\n";
    return 2;
}
