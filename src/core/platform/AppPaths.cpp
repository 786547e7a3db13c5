#include "core/platform/AppPaths.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/text/Uuid.h"

namespace postwick::platform {

namespace fs = std::filesystem;

namespace {

constexpr mode_t privateFolderMode = 0700;

SystemError systemError(const std::string& what, const fs::path& path, int error)
{
    return {"Could not " + what + " " + path.string() + ": " + std::generic_category().message(error),
            std::error_code(error, std::generic_category())};
}

// Closes the descriptor on every path out of a function.
class FileDescriptor final {
public:
    explicit FileDescriptor(int fd) noexcept
        : m_fd(fd)
    {
    }
    ~FileDescriptor()
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const noexcept { return m_fd; }
    // Closes the descriptor held and holds fd instead.
    void reset(int fd) noexcept
    {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    // Closes now, so that a failing close (a late write error) is seen.
    int close() noexcept { return ::close(std::exchange(m_fd, -1)); }

private:
    int m_fd;
};

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

fs::path homeFolder()
{
    std::string home = environment("HOME");
    if (!home.empty()) {
        return home;
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
        found->pw_dir != nullptr && *found->pw_dir != '\0') {
        return found->pw_dir;
    }
    throw SystemError("Could not find the home folder of the current user.");
}

fs::path defaultDataRoot()
{
#ifdef __APPLE__
    return homeFolder() / "Library" / "Application Support";
#else
    // Relative values are invalid by the XDG rules and are ignored.
    fs::path xdg = environment("XDG_DATA_HOME");
    if (xdg.is_absolute()) {
        return xdg;
    }
    return homeFolder() / ".local" / "share";
#endif
}

fs::path defaultTempRoot()
{
    fs::path tmp = environment("TMPDIR");
    if (tmp.is_absolute()) {
        return tmp;
    }
    return "/tmp";
}

// Creates each missing folder of path with the given mode; existing ones are left as they are.
void createFolders(const fs::path& path, mode_t mode)
{
    if (path.empty() || path == path.root_path()) {
        return;
    }
    if (::mkdir(path.c_str(), mode) == 0) {
        return;
    }
    int error = errno;
    if (error == ENOENT) {
        createFolders(path.parent_path(), mode);
        if (::mkdir(path.c_str(), mode) == 0) {
            return;
        }
        error = errno;
    }
    if (error != EEXIST) {
        throw systemError("create the folder", path, error);
    }
}

void writeAll(int fd, std::string_view bytes, const fs::path& path)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw systemError("write", path, errno);
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
}

// Creates a new file from a mkstemps template (0600, never an existing name) and fills it.
// Returns the descriptor still open and the path chosen.
std::pair<int, fs::path> createExclusive(const fs::path& folder, std::string_view prefix, std::string_view suffix)
{
    if (prefix.find('/') != std::string_view::npos || suffix.find('/') != std::string_view::npos) {
        throw SystemError("A temporary file name must not contain a slash.");
    }
    std::string pattern = (folder / "").string();
    pattern.append(prefix).append("XXXXXX").append(suffix);
    const int fd = ::mkostemps(pattern.data(), static_cast<int>(suffix.size()), O_CLOEXEC);
    if (fd < 0) {
        throw systemError("create a file in", folder, errno);
    }
    return {fd, fs::path(pattern)};
}

// Writes name in the open folder: a new temporary file (0600) beside it, write, fsync, rename
// over name, fsync the folder. The old file stays intact on any failure. folder names the
// descriptor in messages.
// Who may read the file written: its owner alone, or also others as the user's umask or the
// replaced file allows (a file meant for other programs).
enum class Readers { Owner, Shared };

void writeAtomicallyIn(int folderFd, const fs::path& folder, const std::string& name, std::string_view bytes,
                       Readers readers = Readers::Owner, bool sync = true)
{
    const fs::path path = folder / name;
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
        throw SystemError("Could not write " + path.string() + ": not a file name.");
    }
    std::optional<mode_t> replacedMode;
    if (struct stat replaced{}; readers == Readers::Shared &&
                                ::fstatat(folderFd, name.c_str(), &replaced, AT_SYMLINK_NOFOLLOW) == 0 &&
                                S_ISREG(replaced.st_mode)) {
        replacedMode = replaced.st_mode & 07777;
    }
    // 0666 less the umask, which the kernel applies, for a shared file.
    const mode_t createMode = readers == Readers::Shared ? 0666 : 0600;
    std::string temporary;
    int descriptor = -1;
    while (descriptor < 0) {
        temporary = "." + name + "." + text::newUuid() + ".tmp";
        descriptor =
            ::openat(folderFd, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, createMode);
        if (descriptor < 0 && errno != EEXIST) {
            throw systemError("create a file in", folder, errno);
        }
    }
    FileDescriptor fd(descriptor);
    try {
        if (replacedMode && ::fchmod(fd.get(), *replacedMode) != 0) {
            throw systemError("write", folder / temporary, errno);
        }
        writeAll(fd.get(), bytes, folder / temporary);
        if (sync && ::fsync(fd.get()) != 0) {
            throw systemError("write", folder / temporary, errno);
        }
        if (fd.close() != 0) {
            throw systemError("write", folder / temporary, errno);
        }
        if (::renameat(folderFd, temporary.c_str(), folderFd, name.c_str()) != 0) {
            throw systemError("replace", path, errno);
        }
    }
    catch (...) {
        ::unlinkat(folderFd, temporary.c_str(), 0);
        throw;
    }
    // Make the rename itself durable. The new file is in place by now, so a failure here is
    // not reported as a failed write.
    if (sync) {
        ::fsync(folderFd);
    }
}

std::string timestamp()
{
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

} // namespace

AppPaths::AppPaths()
    : AppPaths(defaultDataRoot(), defaultTempRoot())
{
}

AppPaths::AppPaths(fs::path dataRoot, fs::path tempRoot)
    : m_dataRoot(std::move(dataRoot))
    , m_tempRoot(std::move(tempRoot))
{
}

fs::path AppPaths::dataFolder() const
{
    fs::path folder = m_dataRoot / "Postwick";
    // Best effort: a folder that cannot be made shows up as the failure of the file
    // operation that follows, which the caller reports in its own terms.
    try {
        createFolders(folder, privateFolderMode);
    }
    catch (const SystemError&) {
    }
    return folder;
}

fs::path AppPaths::dataFile(std::string_view name) const
{
    return dataFolder() / fs::path(name);
}

void AppPaths::createPrivateFolder(const fs::path& path)
{
    createFolders(path, privateFolderMode);
}

fs::path AppPaths::tempFolder() const
{
    createFolders(m_tempRoot, privateFolderMode);
    const fs::path folder = m_tempRoot / ("postwick-" + std::to_string(geteuid()));
    if (::mkdir(folder.c_str(), privateFolderMode) != 0 && errno != EEXIST) {
        throw systemError("create the folder", folder, errno);
    }
    // The name may have been taken by someone else before us (a shared /tmp): open it
    // without following a link and accept it only when it is our own folder.
    FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        throw systemError("use the temporary folder", folder, errno);
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) {
        throw systemError("use the temporary folder", folder, errno);
    }
    if (info.st_uid != geteuid()) {
        throw SystemError("The temporary folder " + folder.string() + " belongs to another user.");
    }
    if ((info.st_mode & 07777) != privateFolderMode && ::fchmod(fd.get(), privateFolderMode) != 0) {
        throw systemError("restrict the temporary folder", folder, errno);
    }
    return folder;
}

fs::path AppPaths::createTempFile(std::string_view prefix, std::string_view suffix, std::string_view bytes) const
{
    auto [descriptor, path] = createExclusive(tempFolder(), prefix, suffix);
    FileDescriptor fd(descriptor);
    try {
        writeAll(fd.get(), bytes, path);
        if (fd.close() != 0) {
            throw systemError("write", path, errno);
        }
    }
    catch (...) {
        ::unlink(path.c_str());
        throw;
    }
    return path;
}

namespace {

void writeAtomicallyAt(const fs::path& path, std::string_view bytes, Readers readers, bool sync = true)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folderFd.get() < 0) {
        // The temporary file beside the target is what could not be made.
        throw systemError("create a file in", folder, errno);
    }
    writeAtomicallyIn(folderFd.get(), folder, path.filename().string(), bytes, readers, sync);
}

} // namespace

void AppPaths::writeAtomically(const fs::path& path, std::string_view bytes)
{
    writeAtomicallyAt(path, bytes, Readers::Owner);
}

void AppPaths::writeSharedAtomically(const fs::path& path, std::string_view bytes)
{
    writeAtomicallyAt(path, bytes, Readers::Shared);
}

void AppPaths::writeAtomicallyUnsynced(const fs::path& path, std::string_view bytes)
{
    writeAtomicallyAt(path, bytes, Readers::Owner, false);
}

void AppPaths::sync(const fs::path& path)
{
    const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
    for (const fs::path& part : {path, folder}) {
        const FileDescriptor fd(::open(part.c_str(), O_RDONLY | O_CLOEXEC));
        if (fd.get() < 0 || ::fsync(fd.get()) != 0) {
            throw systemError("write", part, errno);
        }
    }
}

void AppPaths::writeAtomicallyBelow(const fs::path& root, const fs::path& relative, std::string_view bytes)
{
    // O_NOFOLLOW opens only a real folder: a link in root's place or relative's fails (ELOOP).
    constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    FileDescriptor folderFd(::open(root.c_str(), folderFlags));
    if (folderFd.get() < 0) {
        throw systemError("open the folder", root, errno);
    }
    fs::path folder = root;
    for (const auto& name : relative.parent_path()) {
        if (name.empty() || name == "." || name == ".." || name == "/") {
            throw SystemError("Could not write " + (root / relative).string() + ": not a plain path below the folder.");
        }
        folder /= name;
        const int next = ::openat(folderFd.get(), name.c_str(), folderFlags);
        if (next < 0) {
            throw systemError("open the folder", folder, errno);
        }
        folderFd.reset(next);
    }
    writeAtomicallyIn(folderFd.get(), folder, relative.filename().string(), bytes);
}

fs::path AppPaths::moveAside(const fs::path& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT) {
            return {};
        }
        throw systemError("move aside", path, errno);
    }
    const std::string base = path.string() + ".corrupt-" + timestamp();
    fs::path target = base;
    for (int n = 2; ::lstat(target.c_str(), &info) == 0; ++n) {
        target = base + "-" + std::to_string(n);
    }
    if (::rename(path.c_str(), target.c_str()) != 0) {
        throw systemError("move aside", path, errno);
    }
    return target;
}

std::optional<std::string> AppPaths::readFile(const fs::path& path)
{
    FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) {
        if (errno == ENOENT) {
            return std::nullopt;
        }
        throw systemError("read", path, errno);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw systemError("read", path, errno);
        }
        if (got == 0) {
            return bytes;
        }
        bytes.append(buffer, static_cast<std::size_t>(got));
    }
}

} // namespace postwick::platform
