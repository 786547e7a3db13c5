/*
 * Turns POSIX signals into Qt signals. The constructor opens a non-blocking, close-on-exec pipe
 * and claims the process-wide write end, then watches the read end with a socket notifier. It then
 * installs onSignal for each number and keeps the action it replaced. The handler writes one byte
 * per signal, and readPending drains the pipe on the main thread, emitting received once per byte.
 * restore, run on a failed setup and on destruction, puts the old actions back, releases the write
 * end and closes the pipe.
 */
#include "gui/common/PosixSignalNotifier.h"

#include <atomic>
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "core/Error.h"

namespace postwick::gui {
namespace {

// The handler's only way out; lock-free, so reading it in a handler is safe.
std::atomic<int> wakeEnd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

extern "C" void onSignal(int number)
{
    // write may change errno under the code the signal interrupted, so it is put back.
    const int savedErrno = errno;
    const int fd = wakeEnd.load(std::memory_order_relaxed);
    if (fd >= 0) {
        // A full pipe already holds a wake-up: losing this byte loses nothing.
        const auto byte = static_cast<unsigned char>(number);
        // The pipe is non-blocking, so a full pipe makes write fail instead of blocking the
        // handler.
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

} // namespace

PosixSignalNotifier::PosixSignalNotifier(std::initializer_list<int> numbers, QObject* parent)
    : QObject(parent)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw SystemError("Could not create a pipe: " + std::system_category().message(errno));
    }
    m_readEnd = fds[0];
    m_writeEnd = fds[1];
    int expected = -1;
    // Succeeds only while no instance holds the slot; a second instance closes its own pipe and
    // throws.
    if (!wakeEnd.compare_exchange_strong(expected, m_writeEnd)) {
        ::close(m_readEnd);
        ::close(m_writeEnd);
        throw SystemError("Signal handlers are already installed in this process.");
    }
    m_notifier = new QSocketNotifier(m_readEnd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &PosixSignalNotifier::readPending);

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls elsewhere in the program carry on.
    action.sa_flags = SA_RESTART;
    for (const int number : numbers) {
        struct sigaction previous {};
        if (::sigaction(number, &action, &previous) != 0) {
            const int error = errno;
            // A throwing constructor runs no destructor, so handlers already replaced are put back
            // here.
            restore();
            throw SystemError("Could not handle signal " + std::to_string(number) + ": " +
                              std::system_category().message(error));
        }
        m_previous.emplace_back(number, previous);
    }
}

PosixSignalNotifier::~PosixSignalNotifier()
{
    restore();
}

void PosixSignalNotifier::restore() noexcept
{
    for (const auto& [number, previous] : m_previous) {
        ::sigaction(number, &previous, nullptr);
    }
    m_previous.clear();
    // No handler of ours runs any more: the pipe can go.
    wakeEnd.store(-1);
    // The notifier goes before the descriptor it watches is closed.
    delete m_notifier;
    m_notifier = nullptr;
    ::close(m_readEnd);
    ::close(m_writeEnd);
    m_readEnd = -1;
    m_writeEnd = -1;
}

void PosixSignalNotifier::readPending()
{
    unsigned char numbers[64];
    for (;;) {
        // Reads until the empty non-blocking pipe fails or ends, retrying only interrupted reads.
        const ssize_t count = ::read(m_readEnd, numbers, sizeof numbers);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return;
        }
        for (ssize_t i = 0; i < count; ++i) {
            Q_EMIT received(numbers[i]);
        }
    }
}

} // namespace postwick::gui
