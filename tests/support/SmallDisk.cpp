#include "support/SmallDisk.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include "support/FileLayer.h"

namespace postwick::test {

namespace {

namespace fs = std::filesystem;

constexpr const char* kFiller = "filler";

} // namespace

SmallDisk::SmallDisk()
    : m_path(m_scratch.path() / "disk")
{
    fs::create_directories(m_path);
    // Room for the application's small files and a few labels; a CI runner that may not mount
    // gets the file layer instead.
    m_mounted = ::mount("tmpfs", m_path.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, "size=16m,mode=0700") == 0;
}

SmallDisk::~SmallDisk()
{
    FileLayer::stopFailing();
    if (m_mounted) {
        ::umount2(m_path.c_str(), MNT_DETACH);
    }
}

void SmallDisk::fill()
{
    if (!m_mounted) {
        FileLayer::failWritesUnder(m_path);
        return;
    }
    const int fd = ::open((m_path / kFiller).c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
        throw std::runtime_error("Could not create the filler: " + std::string(std::strerror(errno)));
    }
    const std::string block(64 * 1024, 'x');
    // Down to the last byte: large blocks first, then single ones.
    for (std::size_t size = block.size(); size > 0; size /= 2) {
        while (::write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
        }
    }
    ::close(fd);
}

void SmallDisk::makeRoom()
{
    FileLayer::stopFailing();
    fs::remove(m_path / kFiller);
}

} // namespace postwick::test
