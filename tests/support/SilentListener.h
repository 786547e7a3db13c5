#pragma once

// A print scheduler that never answers, for tests of what waits on the spooler.

#include <array>
#include <chrono>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace postwick::test {

// A socket on the loopback interface that listens and never accepts: the kernel completes
// each connection and the request waits unread for ever.
class SilentListener final {
public:
    SilentListener()
        : m_fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        auto* generic = reinterpret_cast<sockaddr*>(&address);
        if (m_fd < 0 || ::bind(m_fd, generic, length) != 0 || ::listen(m_fd, 16) != 0 ||
            ::getsockname(m_fd, generic, &length) != 0) {
            throw std::runtime_error("Could not listen on the loopback interface");
        }
        m_port = ntohs(address.sin_port);
    }
    ~SilentListener()
    {
        for (const Client& client : m_clients) {
            ::close(client.fd);
        }
        ::close(m_fd);
    }
    SilentListener(const SilentListener&) = delete;
    SilentListener& operator=(const SilentListener&) = delete;

    // Takes connections, reads and never answers, until a request names the text or the time
    // given runs out; whether one did. The clients stay connected, unanswered.
    [[nodiscard]] bool waitForRequestNaming(std::string_view text, std::chrono::milliseconds limit)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            std::vector<pollfd> watched{{m_fd, POLLIN, 0}};
            for (const Client& client : m_clients) {
                watched.push_back({client.fd, POLLIN, 0});
            }
            if (::poll(watched.data(), watched.size(), 50) <= 0) {
                continue;
            }
            if ((watched[0].revents & POLLIN) != 0) {
                const int fd = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) {
                    m_clients.push_back({fd, {}});
                }
            }
            for (std::size_t i = 1; i < watched.size(); ++i) {
                std::array<char, 4096> buffer{};
                if ((watched[i].revents & POLLIN) == 0) {
                    continue;
                }
                const ssize_t got = ::read(watched[i].fd, buffer.data(), buffer.size());
                if (got > 0) {
                    m_clients[i - 1].received.append(buffer.data(), static_cast<std::size_t>(got));
                    if (m_clients[i - 1].received.find(text) != std::string::npos) {
                        return true;
                    }
                }
            }
        }
        return false;
    }

    [[nodiscard]] std::string address() const { return "127.0.0.1:" + std::to_string(m_port); }

private:
    struct Client {
        int fd;
        std::string received;
    };

    int m_fd;
    std::vector<Client> m_clients;
    unsigned m_port = 0;
};

} // namespace postwick::test
