/*
 * Prepares a downloaded update next to the running installation. create removes leftover staging
 * folders and makes a fresh private one. stage then checks the archive's signature, unpacks it,
 * checks that the app's VERSION matches the offered version, copies the site configuration into
 * the new app and writes the swap script. create must come first, because stage expects
 * request.stage to exist and to hold the zip. stage returns the script and app paths the swap
 * works on, and remove deletes a staging folder quietly, including for create's sweep.
 */
#include "core/updates/UpdateStaging.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/text/Uuid.h"
#include "core/updates/SwapScript.h"
#include "core/updates/UpdateArchive.h"
#include "core/updates/UpdateSignature.h"

namespace postwick::updates {

namespace fs = std::filesystem;

namespace {

// Error code thrown when the unpacked app's VERSION file is missing or holds a different version
// than the feed offered.
constexpr int otherVersion = 13;

// Strips spaces, tabs, CR and LF at both ends; empty or all-whitespace text gives an empty string,
// e.g. " 1.4.2" followed by a newline gives "1.4.2".
std::string trimmed(const std::string& text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1);
}

// O_EXCL makes the open fail if anything, a link included, already sits at path, and O_NOFOLLOW
// refuses a final symbolic link; either way SystemError is thrown and nothing is written.
void writeScript(const fs::path& path)
{
    // Created executable for its owner only, in one step: nothing runs chmod on it later.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0700);
    if (fd < 0) {
        throw SystemError("Couldn't write " + path.string() + ": " + std::strerror(errno));
    }
    const std::string_view text = swapScript();
    // write may take fewer bytes than asked, so the loop goes on from the offset reached until the
    // whole script is out; EINTR retries the same chunk.
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written < 0) {
            // errno is saved first because close may overwrite it before the message is built.
            const int error = errno;
            ::close(fd);
            throw SystemError("Couldn't write " + path.string() + ": " + std::strerror(error));
        }
        done += static_cast<std::size_t>(written);
    }
    if (::close(fd) != 0) {
        throw SystemError("Couldn't write " + path.string() + ": " + std::strerror(errno));
    }
}

} // namespace

fs::path UpdateStaging::create(const fs::path& installation)
{
    const fs::path parent = installation.parent_path();
    std::error_code error;
    // Every sibling whose name starts with the prefix counts as leftover and is removed whole; a
    // parent that cannot be listed just ends the sweep without an error, and the new folder is
    // still made.
    for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) == 0) {
            remove(it->path());
        }
    }
    // A fresh UUID per call keeps the name unique; mkdir fails instead of reusing an existing
    // path, and the umask can only narrow the 0700 mode further.
    const fs::path stage = parent / (std::string(prefix) + text::newUuid());
    if (::mkdir(stage.c_str(), 0700) != 0) {
        throw SystemError("Couldn't create the folder " + stage.string() + ": " + std::strerror(errno));
    }
    return stage;
}

StagedUpdate UpdateStaging::stage(const StageRequest& request)
{
    // The signature is checked over the zip before any entry is extracted, so an archive that
    // fails it is never unpacked.
    if (!UpdateSignature::verifyFile(request.zip, request.signature, request.publicKey)) {
        throw PostwickError(notSigned, "The downloaded update isn't signed by the developer of this copy of Postwick.");
    }
    const fs::path unpacked = request.stage / "unpacked";
    // mkdir fails if "unpacked" already exists, so each stage call needs a folder from a new
    // create.
    if (::mkdir(unpacked.c_str(), 0700) != 0) {
        throw SystemError("Couldn't create the folder " + unpacked.string() + ": " + std::strerror(errno));
    }
    const auto topLevel = UpdateArchive::extract(request.zip, unpacked);
    const fs::path app = UpdateArchive::findApp(unpacked, topLevel);

    // Only the file's text is trimmed, so a trailing newline in VERSION still matches;
    // request.version is compared exactly as given.
    const auto version = platform::AppPaths::readFile(app / "VERSION");
    if (!version || trimmed(*version) != request.version) {
        throw PostwickError(otherVersion,
                            "The update archive holds a different version than v" + request.version + ".");
    }
    const fs::path siteConfig = request.installation / "bin" / "postwick-config.json";
    // Carried over only when the running installation has a site configuration; without one the
    // new app keeps whatever its archive holds there.
    if (const auto config = platform::AppPaths::readFile(siteConfig)) {
        // The archive decides what app/bin is: the configuration goes only into a real folder
        // there, never through a link. (mkdir makes no folder through a link in bin's place.)
        if (::mkdir((app / "bin").c_str(), 0755) != 0 && errno != EEXIST) {
            throw SystemError("Couldn't create the folder " + (app / "bin").string() + ": " + std::strerror(errno));
        }
        platform::AppPaths::writeAtomicallyBelow(app, "bin/postwick-config.json", *config);
    }
    const fs::path script = request.stage / "swap.sh";
    writeScript(script);
    return {script, app};
}

// Errors are dropped, so a folder that cannot be fully removed stays behind until create's sweep
// removes it on a later update.
void UpdateStaging::remove(const fs::path& stage) noexcept
{
    std::error_code error;
    fs::remove_all(stage, error);
}

} // namespace postwick::updates
