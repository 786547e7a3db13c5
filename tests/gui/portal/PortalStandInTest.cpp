// The portal stand-in waits for a browser held up by a busy machine: a connection whose
// certificate check or request comes seconds late still gets its page. A browser sends a
// request again only on a connection that served one before, so a new connection dropped
// meanwhile is a failed page load in the test that asked for it.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/SandboxProcess.h"
#include "support/TemporaryDirectory.h"

namespace postwick::test {
namespace {

using namespace std::chrono_literals;

struct Pauses {
    std::chrono::milliseconds inCertificateCheck{0};
    std::chrono::milliseconds beforeRequest{0};
};

// The whole answer to one GET of the sign-in page over a new TLS connection, with the client's
// pauses; "" when the connection could not be made.
std::string fetchSignInPage(int port, Pauses pauses)
{
    SSL_CTX* context = SSL_CTX_new(TLS_client_method());
    // The stand-in's patience is tested here, not its certificate: the check only takes its time.
    SSL_CTX_set_cert_verify_callback(
        context,
        [](X509_STORE_CTX*, void* pause) {
            std::this_thread::sleep_for(*static_cast<std::chrono::milliseconds*>(pause));
            return 1;
        },
        &pauses.inCertificateCheck);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string answer;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
        SSL* ssl = SSL_new(context);
        SSL_set_fd(ssl, fd);
        SSL_set_tlsext_host_name(ssl, "staff.northvale.example");
        if (SSL_connect(ssl) == 1) {
            std::this_thread::sleep_for(pauses.beforeRequest);
            const std::string request =
                "GET /staff/login.php HTTP/1.1\r\nHost: staff.northvale.example\r\nConnection: close\r\n\r\n";
            if (SSL_write(ssl, request.data(), static_cast<int>(request.size())) > 0) {
                char buffer[4096];
                int read = 0;
                while ((read = SSL_read(ssl, buffer, sizeof buffer)) > 0) {
                    answer.append(buffer, static_cast<size_t>(read));
                }
            }
        }
        SSL_free(ssl);
    }
    ::close(fd);
    SSL_CTX_free(context);
    return answer;
}

TEST(PortalStandInTest, BrowserHeldUpOnANewConnection_PageStillServed)
{
    // A connection the stand-in dropped is a failure to see, not a signal that ends the test.
    std::signal(SIGPIPE, SIG_IGN);
    TemporaryDirectory dir;
    SandboxProcess sandbox(POSTWICK_SANDBOX_PATH, {"--portal-cert-dir=" + (dir / "certs").string()});
    const int port = sandbox.port("portal");
    // Longer than a second, and than the five seconds a server commonly waits on a read.
    const struct {
        const char* name;
        Pauses pauses;
    } cases[] = {
        {"at once", {}},
        {"request late after the handshake", {0ms, 3s}},
        {"certificate check slow inside the handshake", {7s, 0ms}},
    };
    for (const auto& each : cases) {
        SCOPED_TRACE(each.name);
        const std::string answer = fetchSignInPage(port, each.pauses);
        EXPECT_EQ(answer.substr(0, 15), "HTTP/1.1 200 OK");
        EXPECT_NE(answer.find("Staff sign-in"), std::string::npos);
    }
}

} // namespace
} // namespace postwick::test
