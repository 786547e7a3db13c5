/*
 * Interposes write, pwrite, pwrite64, writev, fsync and fdatasync. Each wrapper checks one
 * process-wide Layer that FileLayer's static methods set. Writes to a file whose path, read back
 * through /proc/self/fd, lies under the failing folder return -1 with ENOSPC. Syncs of matching
 * files block on a condition variable until releaseSyncs clears the hold. While nothing is set,
 * the active flag lets every call skip both the path lookup and the lock.
 */
#include "support/FileLayer.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>

#include <dlfcn.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

namespace postwick::test {

namespace {

namespace fs = std::filesystem;

// failing, holdFolder, holdNameStart and held are guarded by mutex. active mirrors whether failing
// or holdFolder is set, so callers can test it without the lock.
struct Layer {
    std::atomic<bool> active{false};
    std::mutex mutex;
    std::condition_variable released;
    std::optional<fs::path> failing;
    std::optional<fs::path> holdFolder;
    std::string holdNameStart;
    int held = 0;
};

Layer& layer()
{
    static Layer instance;
    return instance;
}

std::optional<fs::path> pathOf(int fd)
{
    char target[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    // readlink does not terminate the text, so its returned length bounds the string. A result of
    // -1 or 0 means no path, and the call passes through.
    const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
    if (length <= 0) {
        return std::nullopt;
    }
    return fs::path(std::string(target, static_cast<std::size_t>(length)));
}

bool isUnder(const fs::path& path, const fs::path& folder)
{
    const std::string text = path.string();
    // The trailing slash stops a sibling such as /tmp/ab from counting as under /tmp/a. It also
    // means the folder's own path does not count.
    const std::string prefix = folder.string() + "/";
    return text.starts_with(prefix);
}

// Whether a write to fd fails now (errno set).
bool writeFails(int fd)
{
    Layer& state = layer();
    if (!state.active) {
        return false;
    }
    const std::optional<fs::path> path = pathOf(fd);
    const std::lock_guard lock(state.mutex);
    if (!path || !state.failing || !isUnder(*path, *state.failing)) {
        return false;
    }
    errno = ENOSPC;
    return true;
}

void waitIfHeld(int fd)
{
    Layer& state = layer();
    if (!state.active) {
        return;
    }
    const std::optional<fs::path> path = pathOf(fd);
    std::unique_lock lock(state.mutex);
    const auto holds = [&] {
        return path && state.holdFolder && path->parent_path() == *state.holdFolder &&
               path->filename().string().starts_with(state.holdNameStart);
    };
    if (!holds()) {
        return;
    }
    ++state.held;
    // The wait ends once holds() turns false, which releaseSyncs brings about by clearing
    // holdFolder before it notifies. held counts this thread while it waits.
    state.released.wait(lock, [&] { return !holds(); });
    --state.held;
}

void updateActive(Layer& state)
{
    // Every setter calls this under the mutex, right after changing failing or holdFolder.
    state.active = state.failing.has_value() || state.holdFolder.has_value();
}

template <typename Function>
Function next(const char* name)
{
    // RTLD_NEXT finds the next definition after this program's own, so a wrapper reaches the C
    // library's function instead of calling itself.
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

} // namespace

void FileLayer::failWritesUnder(const fs::path& folder)
{
    Layer& state = layer();
    const std::lock_guard lock(state.mutex);
    state.failing = folder;
    updateActive(state);
}

void FileLayer::stopFailing()
{
    Layer& state = layer();
    const std::lock_guard lock(state.mutex);
    state.failing.reset();
    updateActive(state);
}

void FileLayer::holdSyncs(const fs::path& folder, const std::string& nameStart)
{
    Layer& state = layer();
    const std::lock_guard lock(state.mutex);
    state.holdFolder = folder;
    state.holdNameStart = nameStart;
    updateActive(state);
}

void FileLayer::releaseSyncs()
{
    Layer& state = layer();
    {
        const std::lock_guard lock(state.mutex);
        state.holdFolder.reset();
        updateActive(state);
    }
    // The waiters recheck holds() under the mutex, so they see holdFolder already cleared when
    // they wake.
    state.released.notify_all();
}

int FileLayer::heldSyncs()
{
    Layer& state = layer();
    const std::lock_guard lock(state.mutex);
    return state.held;
}

} // namespace postwick::test

// The interposed calls: this program's definitions come before the C library's for every caller.
extern "C" {

ssize_t write(int fd, const void* buffer, size_t count)
{
    static const auto real = postwick::test::next<ssize_t (*)(int, const void*, size_t)>("write");
    // The real function is looked up once per wrapper. A failing write returns -1, with errno
    // already set by writeFails, and never reaches the file.
    return postwick::test::writeFails(fd) ? -1 : real(fd, buffer, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset)
{
    static const auto real = postwick::test::next<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return postwick::test::writeFails(fd) ? -1 : real(fd, buffer, count, offset);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset)
{
    static const auto real = postwick::test::next<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return postwick::test::writeFails(fd) ? -1 : real(fd, buffer, count, offset);
}

ssize_t writev(int fd, const struct iovec* vectors, int count)
{
    static const auto real = postwick::test::next<ssize_t (*)(int, const struct iovec*, int)>("writev");
    return postwick::test::writeFails(fd) ? -1 : real(fd, vectors, count);
}

int fsync(int fd)
{
    static const auto real = postwick::test::next<int (*)(int)>("fsync");
    // The sync waits first and then still makes the real call, so a held sync completes normally
    // once released.
    postwick::test::waitIfHeld(fd);
    return real(fd);
}

int fdatasync(int fd)
{
    static const auto real = postwick::test::next<int (*)(int)>("fdatasync");
    postwick::test::waitIfHeld(fd);
    return real(fd);
}

} // extern "C"
