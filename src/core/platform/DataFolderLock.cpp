/*
 * Takes and holds an exclusive, non-blocking flock on a .lock file in a folder, and owns the
 * descriptor whose close releases it. acquire returns an empty optional only when the lock is
 * already held; every other failure throws. A move hands over the descriptor and leaves -1 in the
 * source, so only one object closes it.
 */
#include "core/platform/DataFolderLock.h"

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "core/Error.h"

namespace postwick::platform {

std::optional<DataFolderLock> DataFolderLock::acquire(const std::filesystem::path& folder)
{
    const std::filesystem::path file = folder / ".lock";
    const int descriptor = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        throw SystemError("Could not open " + file.string() + ": " + std::generic_category().message(errno));
    }
    int result = 0;
    // The call is retried only when a signal interrupts it; EWOULDBLOCK means another holder
    // already has the lock.
    do {
        result = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(descriptor);
        if (error == EWOULDBLOCK) {
            return std::nullopt;
        }
        throw SystemError("Could not lock " + file.string() + ": " + std::generic_category().message(error));
    }
    return DataFolderLock(descriptor);
}

DataFolderLock::DataFolderLock(DataFolderLock&& other) noexcept
    : m_descriptor(std::exchange(other.m_descriptor, -1))
{
}

DataFolderLock& DataFolderLock::operator=(DataFolderLock&& other) noexcept
{
    if (this != &other) {
        // Closing the old descriptor gives up any lock this object held before it takes the
        // other's.
        if (m_descriptor >= 0) {
            ::close(m_descriptor);
        }
        m_descriptor = std::exchange(other.m_descriptor, -1);
    }
    return *this;
}

DataFolderLock::~DataFolderLock()
{
    if (m_descriptor >= 0) {
        ::close(m_descriptor);
    }
}

} // namespace postwick::platform
