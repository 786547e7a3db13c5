// The staff-portal stand-in: the sign-in page, the dashboard and the variants the
// sign-in steps meet, over HTTPS with a CA made for the run. Also registers a lenient
// portal (it shows its form to a browser still signed in and then takes any password),
// a portal that answers 500 to everything and a listener that accepts and never answers.
//
// Switches: --portal-cert-dir=DIR (where ca.pem, server.pem, server-key.pem and
// other-ca.pem are written; a fresh temporary folder otherwise), --portal-host=NAME
// (the name in the server certificate), --portal-user=, --portal-password= (the one
// account), --portal-slow-ms= (delay of the "slow" variant). POST /__control/login-variant
// switches the variant the sign-in page itself serves; POST /__control/expire-sessions ends
// every portal session, as an expired sign-in would. The invoice and customer pages are
// PortalInvoices'.
#include <chrono>
#include <cstdlib>
#include <deque>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <sys/socket.h>
#include <unistd.h>

#include "PortalCertificates.h"
#include "PortalInvoices.h"
#include "Sandbox.h"

namespace postwick::sandbox {
namespace {

constexpr const char* SessionCookie = "PWSESSID";
constexpr const char* RememberCookie = "pw_remember";

const PortalCertificateFiles& certificates(const Options& options)
{
    static std::once_flag once;
    static PortalCertificateFiles files;
    std::call_once(once, [&] {
        std::filesystem::path folder = options.get("portal-cert-dir");
        if (folder.empty()) {
            std::string pattern = (std::filesystem::temp_directory_path() / "postwick-portal-XXXXXX").string();
            if (::mkdtemp(pattern.data()) == nullptr) {
                throw std::runtime_error("portal: cannot create a certificate folder");
            }
            folder = pattern;
            std::cerr << "portal: certificates in " << folder.string() << '\n';
        }
        files = writePortalCertificates(folder, options.get("portal-host", "staff.northvale.example"));
    });
    return files;
}

std::string randomToken()
{
    unsigned char bytes[16];
    if (RAND_bytes(bytes, sizeof bytes) != 1) {
        throw std::runtime_error("portal: no random bytes");
    }
    static const char* hex = "0123456789abcdef";
    std::string token;
    for (unsigned char b : bytes) {
        token += hex[b >> 4];
        token += hex[b & 15];
    }
    return token;
}

std::string escapeHtml(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> cookiesOf(const httplib::Request& req)
{
    std::map<std::string, std::string> cookies;
    const std::string header = req.get_header_value("Cookie");
    size_t pos = 0;
    while (pos < header.size()) {
        size_t end = header.find(';', pos);
        if (end == std::string::npos) {
            end = header.size();
        }
        std::string pair = header.substr(pos, end - pos);
        pair.erase(0, pair.find_first_not_of(' '));
        if (auto eq = pair.find('='); eq != std::string::npos) {
            cookies[pair.substr(0, eq)] = pair.substr(eq + 1);
        }
        pos = end + 1;
    }
    return cookies;
}

std::string page(const std::string& title, const std::string& body)
{
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body +
           "</body></html>";
}

// Counts the "input" events that reach the document, so a test can see them fired.
const char* InputEventCounter = "<script>var inputEvents = 0; document.addEventListener('input', function () {"
                                " document.body.dataset.inputEvents = ++inputEvents; });</script>";

// What the sign-in page does for a browser that is still signed in.
enum class SignedInVisit { SentToDashboard, FormTakesAnyPassword };

class Portal final {
public:
    Portal(const Options& options, SignedInVisit signedInVisit)
        : m_signedInVisit(signedInVisit)
        , m_user(options.get("portal-user", "clerk@northvale.example"))
        , m_password(options.get("portal-password", "correct horse battery"))
        , m_slow(std::chrono::milliseconds(std::atoi(options.get("portal-slow-ms", "2500").c_str())))
        , m_invoices([this](const httplib::Request& req) { return signedIn(req); })
    {
    }

    void install(httplib::Server& server)
    {
        server.Get("/staff/login.php", [this](const httplib::Request& req, httplib::Response& res) {
            if (m_signedInVisit == SignedInVisit::SentToDashboard && signedIn(req)) {
                res.set_redirect("/staff/dashboard.php");
                return;
            }
            std::string variant = req.get_param_value("variant");
            if (variant.empty()) {
                variant = switchedVariant();
            }
            // Only the page is slow: the reachability probe's HEAD is answered at once.
            if (variant == "slow" && req.method != "HEAD") {
                std::this_thread::sleep_for(m_slow);
            }
            // Never from a cache: the next load may be meant to meet another variant.
            res.set_header("Cache-Control", "no-store");
            res.set_content(loginPage(variant, ""), "text/html; charset=utf-8");
        });
        server.Post("/staff/login.php", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string variant = req.get_param_value("variant");
            const bool lenient = m_signedInVisit == SignedInVisit::FormTakesAnyPassword && signedIn(req);
            if (!lenient && (req.get_param_value("email") != m_user || req.get_param_value("password") != m_password)) {
                res.set_content(loginPage(variant, "Invalid email or password."), "text/html; charset=utf-8");
                return;
            }
            const std::string session = randomToken();
            {
                std::lock_guard lock(m_mutex);
                m_sessions.insert(session);
            }
            res.headers.emplace("Set-Cookie", std::string(SessionCookie) + "=" + session +
                                                  "; Path=/; Secure; HttpOnly; SameSite=Lax");
            res.headers.emplace("Set-Cookie", std::string(RememberCookie) + "=" + randomToken() +
                                                  "; Path=/; Max-Age=2592000; Secure; HttpOnly; SameSite=Lax");
            res.set_redirect("/staff/dashboard.php", 303);
        });
        server.Get("/staff/dashboard.php", [this](const httplib::Request& req, httplib::Response& res) {
            if (!signedIn(req)) {
                res.set_redirect("/staff/login.php");
                return;
            }
            res.set_content(page("Dashboard", "<h1>Dashboard</h1><p>Signed in as " + escapeHtml(m_user) +
                                                  "</p><p><a href=\"/staff/logout.php\">Sign out</a></p>"),
                            "text/html; charset=utf-8");
        });
        server.Get("/staff/logout.php", [this](const httplib::Request& req, httplib::Response& res) {
            const auto cookies = cookiesOf(req);
            if (auto it = cookies.find(SessionCookie); it != cookies.end()) {
                std::lock_guard lock(m_mutex);
                m_sessions.erase(it->second);
            }
            res.headers.emplace("Set-Cookie", std::string(SessionCookie) + "=; Path=/; Max-Age=0; Secure; HttpOnly");
            res.set_redirect("/staff/login.php");
        });
        // Serves a variant at the sign-in page's own address: POST the variant's name as the
        // body (no-form, no-user, no-password, slow, says-log-out, stuck, stuck-on-submit), or
        // nothing for the plain page.
        server.Post("/__control/login-variant", [this](const httplib::Request& req, httplib::Response& res) {
            static const std::set<std::string> known{"",     "no-form",      "no-user", "no-password",
                                                     "slow", "says-log-out", "stuck",   "stuck-on-submit"};
            if (known.count(req.body) == 0) {
                res.status = 400;
                res.set_content("unknown variant\n", "text/plain");
                return;
            }
            std::lock_guard lock(m_mutex);
            m_loginVariant = req.body;
            res.set_content("ok\n", "text/plain");
        });
        server.Post("/__control/expire-sessions", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(m_mutex);
            m_sessions.clear();
            res.set_content("ok\n", "text/plain");
        });
        m_invoices.install(server);
        // A page with a password form that is not the sign-in page.
        server.Get("/staff/password.php", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(page("Change password", "<h1>Change password</h1><form method=\"post\">"
                                                    "<input type=\"text\" name=\"email\">"
                                                    "<input type=\"password\" name=\"password\">"
                                                    "<button type=\"submit\">Change</button></form>"),
                            "text/html; charset=utf-8");
        });
        // The names of the cookies the browser sent, one a line.
        server.Get("/staff/cookies.php", [](const httplib::Request& req, httplib::Response& res) {
            std::string names;
            for (const auto& [name, value] : cookiesOf(req)) {
                names += escapeHtml(name) + "\n";
            }
            res.set_content(page("Cookies", "<pre id=\"cookies\">" + names + "</pre>"), "text/html; charset=utf-8");
        });
    }

private:
    std::string switchedVariant()
    {
        std::lock_guard lock(m_mutex);
        return m_loginVariant;
    }

    bool signedIn(const httplib::Request& req)
    {
        const auto cookies = cookiesOf(req);
        auto it = cookies.find(SessionCookie);
        std::lock_guard lock(m_mutex);
        return it != cookies.end() && m_sessions.count(it->second) != 0;
    }

    // The sign-in page and its variants: no-form, no-user, no-password, slow, says-log-out,
    // stuck, whose own script keeps the page busy for good once it has loaded, so that no
    // script of the application's is ever answered there, and stuck-on-submit, whose submit
    // handler (listening before the form's own) never returns: the script that submits the
    // form never ends, and nothing is posted.
    static std::string loginPage(const std::string& variant, const std::string& error)
    {
        const std::string action = variant.empty() ? "/staff/login.php" : "/staff/login.php?variant=" + variant;
        const std::string user = "<input type=\"email\" name=\"email\" autocomplete=\"username\">";
        const std::string password = "<input type=\"password\" name=\"password\" autocomplete=\"current-password\">";
        const std::string submit = "<button type=\"submit\">Sign in</button>";
        std::string body = "<h1>Staff sign-in</h1>";
        if (!error.empty()) {
            body += "<p class=\"error\">" + escapeHtml(error) + "</p>";
        }
        if (variant == "no-form") {
            body += user + password;
        }
        else if (variant == "no-user") {
            body += "<form method=\"post\" action=\"" + escapeHtml(action) + "\">" + password + submit + "</form>";
        }
        else if (variant == "no-password") {
            body += "<form method=\"post\" action=\"" + escapeHtml(action) + "\">" + user + submit + "</form>";
        }
        else {
            body +=
                "<form method=\"post\" action=\"" + escapeHtml(action) + "\">" + user + password + submit + "</form>";
        }
        if (variant == "says-log-out") {
            body += "<p>Remember to log out when you leave the desk.</p>";
        }
        if (variant == "stuck") {
            body += "<script>addEventListener('load', function () { setTimeout(function () { for (;;) {} }, 0); "
                    "});</script>";
        }
        if (variant == "stuck-on-submit") {
            body += "<script>document.addEventListener('submit', function () { for (;;) {} }, true);</script>";
        }
        return page("Staff sign-in", body + InputEventCounter);
    }

    SignedInVisit m_signedInVisit;
    std::string m_user;
    std::string m_password;
    std::chrono::milliseconds m_slow;
    std::mutex m_mutex;
    std::set<std::string> m_sessions;
    std::string m_loginVariant; // served at /staff/login.php when the request names none
    PortalInvoices m_invoices;
};

// A busy machine can hold the browser's network thread for seconds between a connection's
// handshake and its request, or inside either; a new connection the stand-in drops meanwhile
// fails the page load outright (a browser sends a request again only on a connection that has
// served one before). So every wait of the stand-in is as long as a test waits for a page.
// Each open connection holds a thread; the browser keeps only a few to one site.
constexpr time_t connectionWaitSeconds = 60;

void tune(httplib::Server& server)
{
    server.new_task_queue = [] { return new httplib::ThreadPool(64); };
    server.set_keep_alive_timeout(connectionWaitSeconds);
    server.set_read_timeout(connectionWaitSeconds, 0);
    server.set_write_timeout(connectionWaitSeconds, 0);
}

int startServer(const Options& options, std::unique_ptr<httplib::SSLServer> server)
{
    if (!server->is_valid()) {
        return -1;
    }
    tune(*server);
    const int port = server->bind_to_any_port(options.host);
    if (port <= 0) {
        return -1;
    }
    std::thread([server = std::move(server)] { server->listen_after_bind(); }).detach();
    return port;
}

std::unique_ptr<httplib::SSLServer> makeServer(const Options& options)
{
    const auto& files = certificates(options);
    return std::make_unique<httplib::SSLServer>(files.serverCertificate.c_str(), files.serverKey.c_str());
}

int startPortal(const Options& options)
{
    auto server = makeServer(options);
    static Portal portal(options, SignedInVisit::SentToDashboard);
    portal.install(*server);
    std::string invoices;
    for (const auto& number : PortalInvoices::knownInvoices()) {
        invoices += " " + number;
    }
    std::cerr << "portal: invoices" << invoices << '\n';
    return startServer(options, std::move(server));
}

int startLenientPortal(const Options& options)
{
    auto server = makeServer(options);
    static Portal portal(options, SignedInVisit::FormTakesAnyPassword);
    portal.install(*server);
    return startServer(options, std::move(server));
}

int startFailingPortal(const Options& options)
{
    auto server = makeServer(options);
    auto fail = [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(page("Error", "<h1>Internal Server Error</h1>"), "text/html; charset=utf-8");
    };
    server->Get(".*", fail);
    server->Post(".*", fail);
    return startServer(options, std::move(server));
}

// Accepts connections and never answers them; each is closed after a minute.
int startSilentListener(const Options& options)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = 0;
    if (::inet_pton(AF_INET, options.host.c_str(), &address.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        ::close(fd);
        return -1;
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    std::thread([fd] {
        std::deque<std::pair<std::chrono::steady_clock::time_point, int>> held;
        for (;;) {
            const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
            const auto now = std::chrono::steady_clock::now();
            while (!held.empty() && now - held.front().first > std::chrono::minutes(1)) {
                ::close(held.front().second);
                held.pop_front();
            }
            if (client >= 0) {
                held.emplace_back(now, client);
            }
        }
    }).detach();
    return ntohs(address.sin_port);
}

const ServiceRegistration portalRegistration("portal", startPortal);
const ServiceRegistration lenientRegistration("portal-lenient", startLenientPortal);
const ServiceRegistration failingRegistration("portal-failing", startFailingPortal);
const ServiceRegistration silentRegistration("portal-silent", startSilentListener);

} // namespace
} // namespace postwick::sandbox
