#include "core/updates/UpdateArchive.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"

namespace postwick::updates {

namespace fs = std::filesystem;

namespace {

constexpr int noApp = 10;
constexpr const char* leavesApp = "a link that points outside the app.";

struct ReadDeleter {
    void operator()(archive* a) const noexcept { archive_read_free(a); }
};
struct WriteDeleter {
    void operator()(archive* a) const noexcept { archive_write_free(a); }
};

// libarchive can fail without saying why (its zip reader on a header cut short).
std::string errorText(archive* a)
{
    const char* text = archive_error_string(a);
    return text != nullptr ? text : "unknown error";
}

PostwickError unreadable(archive* reader)
{
    return PostwickError(noApp, "The update archive couldn't be read: " + errorText(reader));
}

PostwickError refused(const std::string& entry, const std::string& why)
{
    return PostwickError(noApp, "The update archive holds an entry that can't be unpacked (" + entry + "): " + why);
}

std::string firstComponent(const std::string& path)
{
    const auto slash = path.find('/');
    return slash == std::string::npos ? path : path.substr(0, slash);
}

bool isAppName(const std::string& name)
{
    return name.size() > 4 && name.compare(name.size() - 4, 4, ".app") == 0;
}

// The names of a relative path, without empty ones and ".".
std::vector<std::string> namesOf(const std::string& path)
{
    std::vector<std::string> names;
    for (const auto& part : fs::path(path)) {
        if (!part.empty() && part != ".") {
            names.push_back(part.string());
        }
    }
    return names;
}

std::string joined(const std::vector<std::string>& names)
{
    std::string path;
    for (const auto& name : names) {
        path += (path.empty() ? "" : "/") + name;
    }
    return path;
}

// The links unpacked so far. A target is followed the way the system will follow it: a name
// on its way that is one of these links leads where that link leads, so "s/../.." is judged
// from where s points, not from where s sits.
class Links final {
public:
    // Records the link; whether it stays inside its top-level ".app" folder, by the links known so far.
    bool add(const std::string& entry, const std::string& target)
    {
        m_targets[joined(namesOf(entry))] = target;
        return staysInside(entry, target);
    }
    // Something else unpacked where a link was.
    void replaced(const std::string& entry) { m_targets.erase(joined(namesOf(entry))); }
    // A link that leaves its ".app" folder now that every link is known (one unpacked later
    // can redirect the way an earlier target takes); nothing when all stay inside.
    [[nodiscard]] std::optional<std::string> escaping() const
    {
        for (const auto& [entry, target] : m_targets) {
            if (!staysInside(entry, target)) {
                return entry;
            }
        }
        return std::nullopt;
    }

private:
    // The system gives up after this many links on one path.
    static constexpr int linkLimit = 40;

    [[nodiscard]] bool staysInside(const std::string& entry, const std::string& target) const
    {
        const std::vector<std::string> entryNames = namesOf(entry);
        if (target.empty() || target.front() == '/' || entryNames.size() < 2 || !isAppName(entryNames.front())) {
            return false;
        }
        // Where the walk is, the top-level folder first; the link's own folder, then its target, to go.
        std::vector<std::string> at{entryNames.front()};
        std::deque<std::string> ahead(entryNames.begin() + 1, entryNames.end() - 1);
        const std::vector<std::string> targetNames = namesOf(target);
        ahead.insert(ahead.end(), targetNames.begin(), targetNames.end());
        int followed = 0;
        while (!ahead.empty()) {
            std::string name = std::move(ahead.front());
            ahead.pop_front();
            if (name == "..") {
                if (at.size() <= 1) {
                    return false; // would climb out of the top-level folder
                }
                at.pop_back();
                continue;
            }
            at.push_back(std::move(name));
            const auto link = m_targets.find(joined(at));
            if (link == m_targets.end()) {
                continue;
            }
            const std::string& next = link->second;
            if (++followed > linkLimit || next.empty() || next.front() == '/') {
                return false;
            }
            at.pop_back();
            const std::vector<std::string> nextNames = namesOf(next);
            ahead.insert(ahead.begin(), nextNames.begin(), nextNames.end());
        }
        return true;
    }

    std::map<std::string, std::string> m_targets;
};

// libarchive's path guards work on relative paths, so the unpack runs with the target as the
// working folder; one unpack at a time, and the previous folder is restored.
class WorkingFolder final {
public:
    explicit WorkingFolder(const fs::path& folder)
        : m_lock(mutex())
    {
        m_previous = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_previous < 0 || ::chdir(folder.c_str()) != 0) {
            const int error = errno;
            if (m_previous >= 0) {
                ::close(m_previous);
            }
            throw SystemError("Couldn't open " + folder.string() + ": " + std::strerror(error));
        }
    }
    ~WorkingFolder()
    {
        (void)::fchdir(m_previous);
        ::close(m_previous);
    }
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;

private:
    static std::mutex& mutex()
    {
        static std::mutex shared;
        return shared;
    }
    std::lock_guard<std::mutex> m_lock;
    int m_previous = -1;
};

} // namespace

std::vector<std::string> UpdateArchive::extract(const fs::path& zip, const fs::path& into)
{
    const std::unique_ptr<archive, ReadDeleter> reader(archive_read_new());
    const std::unique_ptr<archive, WriteDeleter> writer(archive_write_disk_new());
    if (!reader || !writer) {
        throw SystemError("The archive library could not start.");
    }
    archive_read_support_format_zip(reader.get());
    // Never ARCHIVE_EXTRACT_PERM or _OWNER: no set-id bits, no foreign owners, the umask applies.
    archive_write_disk_set_options(writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS |
                                                     ARCHIVE_EXTRACT_SECURE_NOABSOLUTEPATHS);
    const std::string zipPath = fs::absolute(zip).string();
    const WorkingFolder here(into);
    if (archive_read_open_filename(reader.get(), zipPath.c_str(), 64 * 1024) != ARCHIVE_OK) {
        throw PostwickError(noApp, "The update archive couldn't be opened: " + errorText(reader.get()));
    }

    std::vector<std::string> topLevel;
    Links links;
    archive_entry* entry = nullptr;
    for (;;) {
        const int status = archive_read_next_header(reader.get(), &entry);
        if (status == ARCHIVE_EOF) {
            break;
        }
        if (status != ARCHIVE_OK) {
            throw unreadable(reader.get());
        }
        const char* rawName = archive_entry_pathname(entry);
        const std::string name = rawName != nullptr ? rawName : "";
        if (name.empty() || name.front() == '/') {
            throw refused(name, "an absolute path.");
        }
        for (const auto& part : fs::path(name)) {
            if (part == "..") {
                throw refused(name, "a path that leaves the archive.");
            }
        }
        if (archive_entry_hardlink(entry) != nullptr) {
            throw refused(name, "a hard link.");
        }
        const auto type = archive_entry_filetype(entry);
        if (type == AE_IFLNK) {
            const char* target = archive_entry_symlink(entry);
            if (target == nullptr || !links.add(name, target)) {
                throw refused(name, leavesApp);
            }
        }
        else if (type != AE_IFREG && type != AE_IFDIR) {
            throw refused(name, "not a file or folder.");
        }
        else {
            links.replaced(name);
        }
        archive_entry_set_perm(entry, archive_entry_perm(entry) & 0777);

        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK) {
            throw refused(name, errorText(writer.get()));
        }
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            const int read = archive_read_data_block(reader.get(), &block, &size, &offset);
            if (read == ARCHIVE_EOF) {
                break;
            }
            if (read != ARCHIVE_OK) {
                throw unreadable(reader.get());
            }
            if (archive_write_data_block(writer.get(), block, size, offset) != ARCHIVE_OK) {
                throw refused(name, errorText(writer.get()));
            }
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK) {
            throw refused(name, errorText(writer.get()));
        }
        const std::string top = firstComponent(name);
        if (std::find(topLevel.begin(), topLevel.end(), top) == topLevel.end()) {
            topLevel.push_back(top);
        }
    }
    if (const auto escaping = links.escaping()) {
        throw refused(*escaping, leavesApp);
    }
    if (archive_write_close(writer.get()) != ARCHIVE_OK) {
        throw PostwickError(noApp, "The update couldn't be unpacked: " + errorText(writer.get()));
    }
    return topLevel;
}

fs::path UpdateArchive::findApp(const fs::path& into, const std::vector<std::string>& topLevel)
{
    for (const auto& name : topLevel) {
        if (!isAppName(name)) {
            continue;
        }
        struct stat info {};
        const fs::path candidate = into / name;
        if (::lstat(candidate.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            return candidate;
        }
    }
    throw PostwickError(noApp, "The update archive didn't contain an app.");
}

} // namespace postwick::updates
