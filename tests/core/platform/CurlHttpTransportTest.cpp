/*
 * Tests CurlHttpTransport against a real httplib server on the loopback interface: status, headers
 * and body of GET, HEAD and POST, refusal of header injection and of URLs outside the allowed
 * schemes, time-out and cancellation with the flags that tell whether the request reached the
 * server, and TLS checks of both certificate trust and host name. LoopbackServer runs the server
 * on its own thread, and its /slow route blocks on a promise so the time-out and cancellation
 * tests have a request that is known to be in progress.
 */
#include "core/platform/CurlHttpTransport.h"

#include <chrono>
#include <future>
#include <memory>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include "TestCertificate.h"
#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/TransportError.h"
#include "support/TemporaryDirectory.h"

namespace postwick::platform {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;
using Clock = std::chrono::steady_clock;

// A server on 127.0.0.1 in its own thread. /slow holds its answer until the test lets it go.
class LoopbackServer final {
public:
    // Routes are registered before binding; the shared future lets the /slow handler wait on the
    // release promise, which the test thread sets later.
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server)
        : m_server(std::move(server))
        , m_release(m_released.get_future().share())
    {
        // Answers 201 with two Set-Cookie headers and a 12-byte body containing a NUL, so repeated
        // headers and binary bodies can be checked.
        m_server->Get("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.status = 201;
            res.set_header("X-Echo", req.get_header_value("X-Request"));
            res.set_header("Set-Cookie", "a=1");
            res.set_header("Set-Cookie", "b=2");
            res.set_content(std::string("line one\0two", 12), "application/octet-stream");
        });
        // Echoes method, content type and body in one line, so a single comparison covers all
        // three.
        m_server->Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.get_header_value("Content-Type") + " " + req.body, "text/plain");
        });
        // Signals that the request arrived, then waits up to 30 seconds for release; the tests end
        // well before that by their own time-out or cancellation.
        m_server->Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
            m_entered.set_value();
            m_release.wait_for(30s);
            res.set_content("late", "text/plain");
        });
        m_port = m_server->bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server->listen_after_bind(); });
        // stop() does nothing until the server runs, so the destructor must not come first.
        const auto deadline = Clock::now() + 10s;
        while (!m_server->is_running() && Clock::now() < deadline) {
            std::this_thread::yield();
        }
    }
    // Releasing first lets a blocked /slow handler return, so stop() and join() do not wait out
    // its 30 seconds.
    ~LoopbackServer()
    {
        release();
        m_server->stop();
        m_thread.join();
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    [[nodiscard]] int port() const { return m_port; }
    [[nodiscard]] std::string url(const std::string& scheme, const std::string& path) const
    {
        return scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
    }
    // Waits (bounded) until /slow has been reached.
    bool waitForSlowRequest() { return m_entered.get_future().wait_for(10s) == std::future_status::ready; }
    // The flag guards the promise, since setting its value a second time would throw.
    void release()
    {
        if (!m_releasedOnce) {
            m_releasedOnce = true;
            m_released.set_value();
        }
    }

private:
    std::unique_ptr<httplib::Server> m_server;
    std::promise<void> m_entered;
    std::promise<void> m_released;
    std::shared_future<void> m_release;
    bool m_releasedOnce = false;
    int m_port = 0;
    std::thread m_thread;
};

class CurlHttpTransportTest : public ::testing::Test {
protected:
    // Each request gets a 10 second limit so a broken transport fails the test instead of hanging
    // it.
    HttpRequest request(const std::string& path, const std::string& method = "GET")
    {
        HttpRequest r;
        r.method = method;
        r.url = m_server.url("http", path);
        r.timeout = 10s;
        return r;
    }

    // Declared before the transport, so the server is up before the transport exists and outlives
    // it on destruction.
    LoopbackServer m_server{std::make_unique<httplib::Server>()};
    CurlHttpTransport m_transport;
};

// Header lookup ignores case, an absent header reads as empty, and repeated headers stay as
// separate pairs.
TEST_F(CurlHttpTransportTest, Get_GivesStatusHeadersAndBody)
{
    HttpRequest r = request("/echo");
    r.headers = {{"X-Request", "scan 42"}, {"Accept", "application/json"}};
    const HttpResponse response = m_transport.send(r);

    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, std::string("line one\0two", 12));
    EXPECT_EQ(response.header("x-echo"), "scan 42");
    EXPECT_EQ(response.header("CONTENT-TYPE"), "application/octet-stream");
    EXPECT_EQ(response.header("X-Absent"), "");
    EXPECT_THAT(response.headers, ::testing::Contains(std::pair<std::string, std::string>("Set-Cookie", "a=1")));
    EXPECT_THAT(response.headers, ::testing::Contains(std::pair<std::string, std::string>("Set-Cookie", "b=2")));
}

// A HEAD request returns the status but no body.
TEST_F(CurlHttpTransportTest, HeadAndPost_SendWhatWasAsked)
{
    HttpRequest head = request("/echo");
    head.headOnly = true;
    const HttpResponse headResponse = m_transport.send(head);
    EXPECT_EQ(headResponse.status, 201);
    EXPECT_EQ(headResponse.body, "");
    EXPECT_EQ(headResponse.header("X-Echo"), "");

    HttpRequest post = request("/echo", "POST");
    post.headers = {{"Content-Type", "application/json"}};
    post.body = R"({"street1":"1 Main St"})";
    EXPECT_EQ(m_transport.send(post).body, R"(POST application/json {"street1":"1 Main St"})");

    // A 404 comes back as an ordinary response, not as an exception.
    const HttpResponse missing = m_transport.send(request("/nowhere"));
    EXPECT_EQ(missing.status, 404);
}

// A line break in a header value must be refused before anything is sent, so no extra header can
// reach the server.
TEST_F(CurlHttpTransportTest, Send_HeaderWithLineBreak_RefusedBeforeSending)
{
    HttpRequest r = request("/echo");
    r.headers = {{"Authorization", "ShippoToken x\r\nX-Injected: 1"}};
    EXPECT_THROW((void)m_transport.send(r), TransportError);
}

// The 300 ms limit ends the wait; the error must report both a time-out and that the request was
// sent.
TEST_F(CurlHttpTransportTest, Send_NoAnswerInTime_ThrowsTimedOut)
{
    HttpRequest r = request("/slow");
    r.timeout = 300ms;
    const auto start = Clock::now();
    try {
        (void)m_transport.send(r);
        ADD_FAILURE() << "no time-out";
    }
    catch (const TransportError& error) {
        EXPECT_TRUE(error.timedOut()) << error.what();
        // The server had the request: it may have acted on it.
        EXPECT_TRUE(error.requestSent());
    }
    // Ended by its own limit, not by the server's half minute (a busy machine adds seconds).
    EXPECT_LT(Clock::now() - start, 15s);
}

TEST_F(CurlHttpTransportTest, Send_CancelledWhileWaiting_ThrowsCancelled)
{
    CancellationToken cancel;
    // The request runs on another thread so this one can cancel it once the server has it.
    auto answer = std::async(std::launch::async, [&] { return m_transport.send(request("/slow"), &cancel); });
    ASSERT_TRUE(m_server.waitForSlowRequest());
    const auto cancelledAt = Clock::now();
    cancel.cancel();
    // The 20 second bound keeps a transport that ignores cancellation from hanging the test.
    ASSERT_EQ(answer.wait_for(20s), std::future_status::ready);
    EXPECT_THROW(answer.get(), CancelledError);
    // Ended by the cancellation, not by the server's half minute.
    EXPECT_LT(Clock::now() - cancelledAt, 15s);

    // A token cancelled beforehand stops the request before it starts.
    EXPECT_THROW((void)m_transport.send(request("/echo"), &cancel), CancelledError);
}

// An unknown host, a look-alike host, ftp, file and a malformed string must each fail without a
// time-out and without counting as sent.
TEST_F(CurlHttpTransportTest, Send_UrlOutsideTheRules_RefusedWithoutTraffic)
{
    for (const std::string url : {"http://example.invalid/", "http://127.0.0.1.example.invalid/", "ftp://127.0.0.1/",
                                  "file:///etc/passwd", "not a url"}) {
        HttpRequest r;
        r.url = url;
        try {
            (void)m_transport.send(r);
            ADD_FAILURE() << url << " was fetched";
        }
        catch (const TransportError& error) {
            // Refused on the scheme: no name was looked up.
            EXPECT_THAT(error.what(), Not(HasSubstr("resolve"))) << url;
            EXPECT_FALSE(error.timedOut());
            EXPECT_FALSE(error.requestSent());
        }
    }
    // Port 1 on loopback refuses the connection, so the error must say the request was never sent.
    HttpRequest refused = request("/");
    refused.url = "http://127.0.0.1:1/";
    try {
        (void)m_transport.send(refused);
        ADD_FAILURE() << "a closed port answered";
    }
    catch (const TransportError& error) {
        EXPECT_FALSE(error.requestSent()) << error.what();
    }
}

// A self-signed certificate is created per test; it is rejected until given as caFile, and
// connectTo sends the named host to the loopback port so the name check applies to the URL's host.
TEST(CurlHttpTransportTlsTest, Https_VerifiesCertificateAndName)
{
    postwick::test::TemporaryDirectory dir;
    const auto certificate = postwick::test::TestCertificate::create(dir.path());
    LoopbackServer server(
        std::make_unique<httplib::SSLServer>(certificate.certificateFile.c_str(), certificate.keyFile.c_str()));
    CurlHttpTransport transport;
    const std::string port = std::to_string(server.port());

    HttpRequest r;
    r.url = server.url("https", "/echo");
    r.timeout = 10s;
    EXPECT_THROW((void)transport.send(r), TransportError) << "an untrusted certificate was accepted";

    r.caFile = certificate.certificateFile.string();
    EXPECT_EQ(transport.send(r).status, 201);

    // A host name served on loopback: the certificate must name it.
    r.url = "https://portal.test/echo";
    r.connectTo = {"portal.test:443:127.0.0.1:" + port};
    EXPECT_EQ(transport.send(r).status, 201);
    r.url = "https://other.test/echo";
    r.connectTo = {"other.test:443:127.0.0.1:" + port};
    EXPECT_THROW((void)transport.send(r), TransportError) << "a certificate for another name was accepted";
}

} // namespace
} // namespace postwick::platform
