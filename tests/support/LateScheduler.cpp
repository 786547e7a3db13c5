/*
 * Relays connections from a loopback TCP port to the Unix socket that CUPS_SERVER names, on one
 * thread that polls a wake pipe, the listener and both ends of every link. Client bytes are
 * scanned for the marker. Once it is seen, the link is held: the scheduler's answers are buffered
 * rather than forwarded. In StopHalfway mode, forwarding of client bytes also stops where the
 * marker begins. The destructor writes to the wake pipe to end the loop, then joins the thread.
 */
#include "support/LateScheduler.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace postwick::test {
namespace {

// Enough of a held answer for its status lines.
constexpr std::size_t maxHeldBytes = 4096;

// A held link outlives its client: client becomes -1 when the client hangs up, while server stays
// open until the relay ends.
struct Link {
    int client = -1;
    int server = -1;
    bool held = false;     // the scheduler's answers go no further
    bool stopped = false;  // the client's bytes go no further
    bool answered = false; // held, and the scheduler's final answer (or its hang-up) has come
    std::string tail;      // the last bytes from the client, for a marker split across reads
    std::string heldBytes; // the first bytes the scheduler answered once held
};

// Whether the answer holds a final HTTP status line: a "100 Continue" comes before the request's
// body is read, the final status only once the scheduler has the whole request.
bool holdsFinalStatus(const std::string& answer)
{
    // Every status line is checked, because a held answer can carry an interim 100 Continue before
    // the final status. The code digit sits 9 characters after "HTTP/1." begins, so "HTTP/1.1 200
    // OK" gives '2'. A line cut off before its code does not count yet.
    for (std::size_t at = answer.find("HTTP/1."); at != std::string::npos; at = answer.find("HTTP/1.", at + 1)) {
        const std::size_t code = at + std::string_view("HTTP/1.x ").size();
        if (code < answer.size() && answer[code] >= '2' && answer[code] <= '5') {
            return true;
        }
    }
    return false;
}

void sendAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t sent = ::send(fd, data, size, MSG_NOSIGNAL);
        // Gives up on an error or a closed peer instead of retrying. MSG_NOSIGNAL keeps a closed
        // peer from raising SIGPIPE.
        if (sent <= 0) {
            return;
        }
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

int connectUpstream(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        return fd;
    }
    if (fd >= 0) {
        ::close(fd);
    }
    return -1;
}

} // namespace

LateScheduler::LateScheduler(std::string marker, Mode mode)
    : m_marker(std::move(marker))
    , m_mode(mode)
{
    const char* upstream = std::getenv("CUPS_SERVER");
    if (upstream == nullptr || upstream[0] != '/') {
        throw std::runtime_error("CUPS_SERVER does not name the test scheduler's socket");
    }
    m_upstream = upstream;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    auto* generic = reinterpret_cast<sockaddr*>(&address);
    // Binding to port 0 lets the system pick a free port, and getsockname then reads that port
    // back into address.
    if (m_listener < 0 || ::bind(m_listener, generic, length) != 0 || ::listen(m_listener, 16) != 0 ||
        ::getsockname(m_listener, generic, &length) != 0 || ::pipe2(m_wake, O_CLOEXEC) != 0) {
        throw std::runtime_error("Could not listen on the loopback interface");
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] { serve(); });
}

LateScheduler::~LateScheduler()
{
    const char stop = 's';
    (void)::write(m_wake[1], &stop, 1);
    m_thread.join();
    ::close(m_wake[0]);
    ::close(m_wake[1]);
    ::close(m_listener);
}

std::string LateScheduler::address() const
{
    return "127.0.0.1:" + std::to_string(m_port);
}

void LateScheduler::serve()
{
    std::vector<Link> links;
    for (;;) {
        // Rebuilt on each pass: entry 0 is the wake pipe and entry 1 the listener; link i has its
        // client at 2+2i and its server at 3+2i, the order the loop below reads revents in. poll
        // ignores a -1 descriptor.
        std::vector<pollfd> watched{{m_wake[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        for (const Link& link : links) {
            watched.push_back({link.client, POLLIN, 0});
            // Held answers are read only until the final one has come: they go nowhere.
            watched.push_back({link.answered ? -1 : link.server, POLLIN, 0});
        }
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            continue;
        }
        if ((watched[0].revents & POLLIN) != 0) {
            break;
        }
        std::vector<Link> open;
        for (std::size_t i = 0; i < links.size(); ++i) {
            Link& link = links[i];
            const short fromClient = watched[2 + 2 * i].revents;
            const short fromServer = watched[3 + 2 * i].revents;
            std::array<char, 65536> buffer{};
            bool closed = false;
            if (fromClient != 0) {
                const ssize_t got = ::read(link.client, buffer.data(), buffer.size());
                if (got <= 0) {
                    closed = true;
                }
                else if (!link.stopped) {
                    // The search covers the kept tail plus the new bytes, so a marker split across
                    // two reads is still found.
                    const std::string seen = link.tail + std::string(buffer.data(), static_cast<std::size_t>(got));
                    const std::size_t at = seen.find(m_marker);
                    std::size_t forward = static_cast<std::size_t>(got);
                    if (at != std::string::npos) {
                        m_sawMarker = true;
                        link.held = true;
                        if (m_mode == Mode::StopHalfway) {
                            link.stopped = true;
                            // at counts from the start of seen, which begins with the tail, so
                            // subtracting the tail's length gives an offset into this read. For
                            // example, with a 3-byte tail and the marker at 10, the first 7 bytes
                            // go through; a marker that began inside the tail lets none through.
                            forward = at > link.tail.size() ? at - link.tail.size() : 0;
                        }
                    }
                    sendAll(link.server, buffer.data(), forward);
                    if (link.stopped) {
                        m_holdsTheJob = true;
                    }
                    // Keeping the last marker.size() bytes (fewer if seen is shorter) is enough to
                    // catch any split.
                    link.tail = seen.substr(seen.size() - std::min(seen.size(), m_marker.size()));
                }
            }
            if (!closed && fromServer != 0) {
                const ssize_t got = ::read(link.server, buffer.data(), buffer.size());
                if (link.held) {
                    // The answer stays here; once the final one has come the job is whole.
                    if (got > 0 && link.heldBytes.size() < maxHeldBytes) {
                        link.heldBytes.append(buffer.data(), static_cast<std::size_t>(got));
                    }
                    // A hang-up by the scheduler also counts as answered, which removes its end
                    // from the poll set. In AnswerLate mode, holdsTheJob is set only when a final
                    // status has actually arrived.
                    link.answered = got <= 0 || holdsFinalStatus(link.heldBytes);
                    if (link.answered && got > 0 && m_mode == Mode::AnswerLate) {
                        m_holdsTheJob = true;
                    }
                }
                else if (got <= 0) {
                    closed = true;
                }
                else {
                    sendAll(link.client, buffer.data(), static_cast<std::size_t>(got));
                }
            }
            // An unheld link closes both ends and drops out of the list because it is never pushed
            // to open.
            if (closed && !link.held) {
                ::close(link.client);
                ::close(link.server);
                continue;
            }
            if (closed && link.client >= 0) {
                // The job's connection to the scheduler stays open: the scheduler keeps
                // waiting, as it would for a client that is only slow.
                ::close(link.client);
                link.client = -1;
            }
            open.push_back(link);
        }
        links = std::move(open);
        if ((watched[1].revents & POLLIN) != 0) {
            // A new link is added after the existing ones were handled, so it first appears in the
            // next pass's poll set. If the scheduler cannot be reached, the client is closed at
            // once.
            const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            const int server = client >= 0 ? connectUpstream(m_upstream) : -1;
            if (server >= 0) {
                links.push_back({client, server, false, false, false, {}, {}});
            }
            else if (client >= 0) {
                ::close(client);
            }
        }
    }
    for (const Link& link : links) {
        if (link.client >= 0) {
            ::close(link.client);
        }
        ::close(link.server);
    }
}

} // namespace postwick::test
