/*
 * Runs an HTTP server that imitates a carrier-label web API for tests, and a set of /__control/
 * routes through which tests script it. start() registers both, adds pre- and post-routing hooks,
 * binds, and then listens on a detached thread. A request outside /__control/ passes preRouting
 * first. There it is counted, may be held at a gate, and may be refused by the rate limit or
 * answered by a scripted fault. A fault marked after is stashed for the current thread and applied
 * by postRouting once the handler has run. Scenario switches, faults, gates, stored objects and
 * the request record all sit under one mutex, which every handler that touches them takes.
 */
#include "CarrierApi.h"

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <set>
#include <thread>

#include <netinet/in.h>
#include <sys/socket.h>

namespace postwick::sandbox {

namespace {

using nlohmann::json;

// Accepts "/x" and "/x/" alike, as the real service does.
// A fault's or gate's method (empty: any) and path ("/x" exact, "/x*" prefix, "*x" suffix)
// against a request.
bool matches(const std::string& method, const std::string& pattern, const httplib::Request& req)
{
    if (!method.empty() && method != req.method) {
        return false;
    }
    if (pattern.starts_with('*')) {
        return req.path.ends_with(std::string_view(pattern).substr(1));
    }
    if (pattern.ends_with('*')) {
        return req.path.starts_with(std::string_view(pattern).substr(0, pattern.size() - 1));
    }
    // Without a star the path must match exactly, so "/x" does not match "/x/".
    return req.path == pattern;
}

std::string route(const std::string& path)
{
    // Turns a route into a regex whose trailing slash is optional: "/shipments" becomes
    // "/shipments/?", which matches both "/shipments" and "/shipments/".
    return path + "/?";
}

std::string htmlNotFound(const std::string& path)
{
    // Escapes the three characters that start a tag or an entity, so a path such as /a<b> appears
    // in the page as text.
    std::string escaped;
    for (char c : path) {
        switch (c) {
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '&':
            escaped += "&amp;";
            break;
        default:
            escaped += c;
        }
    }
    return "<h1>Not Found</h1><p>The requested URL " + escaped + " was not found on this server.</p>";
}

// The objects of one mode, newest first by creation time (undated last).
template <class Stored>
std::vector<const json*> newestFirst(const std::vector<Stored>& stored, std::vector<std::size_t>& order, bool test)
{
    // The cached order is rebuilt only when the count of stored objects changes. Objects are only
    // appended, and the control reset clears the objects and the orders together.
    if (order.size() != stored.size()) {
        static const std::string undated;
        auto created = [&](std::size_t i) -> const std::string& {
            const auto it = stored[i].object.find("object_created");
            return it != stored[i].object.end() && it->is_string() ? it->template get_ref<const std::string&>()
                                                                   : undated;
        };
        order.resize(stored.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            order[i] = i;
        }
        // Timestamps are compared as strings, lexically, so newest-first holds as long as their
        // text order matches time order. stable_sort keeps insertion order among equal timestamps,
        // so objects created in the same instant stay in the order they were added.
        std::stable_sort(order.begin(), order.end(),
                         [&](std::size_t a, std::size_t b) { return created(a) > created(b); });
    }
    std::vector<const json*> items;
    // One cached order covers both modes, and test or live objects are filtered out here on each
    // call.
    for (const std::size_t i : order) {
        if (stored[i].test == test) {
            // The pointers point into stored, so they stay valid only until that vector next grows
            // or is cleared. Every caller is a route handler that uses them at once under the
            // mutex.
            items.push_back(&stored[i].object);
        }
    }
    return items;
}

json parseBody(const httplib::Request& req)
{
    // An empty body counts as an empty object, so a POST with no body reaches its handler instead
    // of the 400 for unparsable JSON.
    if (req.body.empty()) {
        return json::object();
    }
    // With exceptions turned off, bad JSON yields a discarded value instead of throwing, and
    // callers check it with is_discarded().
    return json::parse(req.body, nullptr, false);
}

// The fault that replaces the answer of the request this thread is carrying out.
thread_local std::optional<json> t_answerFault;

int portOf(const sockaddr_storage& address)
{
    // Reads the port in host byte order from either IP family, and returns -1 for any other
    // family.
    if (address.ss_family == AF_INET) {
        return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    }
    if (address.ss_family == AF_INET6) {
        return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
    }
    return -1;
}

// Resets the request's connection at once, before any byte of the answer: cpp-httplib gives a
// handler no socket, so it is the one of this process whose two ends are the request's. A TCP
// socket "connected" to AF_UNSPEC drops its connection with a reset and stays open, so that the
// server's own write fails and it closes the socket as usual.
void resetConnection(const httplib::Request& req)
{
    // The server's write to the dropped connection must not end the process.
    static const bool ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
    (void)ignored;
    // Passing an error code means a missing or unreadable /proc/self/fd ends the loop at once
    // instead of throwing, and then nothing is reset.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            // Directory entries whose names are not numbers are skipped.
            fd = std::stoi(entry.path().filename().string());
        }
        catch (const std::exception&) {
            continue;
        }
        sockaddr_storage local{};
        sockaddr_storage peer{};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        // A descriptor qualifies only as a connected socket whose local and peer ports equal the
        // request's. getsockname and getpeername fail for files, pipes and listening sockets,
        // which skips them.
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0 ||
            ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0 || portOf(local) != req.local_port ||
            portOf(peer) != req.remote_port) {
            continue;
        }
        sockaddr unspecified{};
        unspecified.sa_family = AF_UNSPEC;
        ::connect(fd, &unspecified, sizeof unspecified);
        // Only that one: the client may come back at once from the same port, on a new socket.
        return;
    }
}

// Registers the service under the name carrier-api. The factory builds the single instance on its
// first call and returns start()'s result: the bound port, or a non-positive value when binding
// failed.
ServiceRegistration registration("carrier-api", [](const Options& options) {
    // Lives until the process ends; the sandbox leaves by _Exit.
    static CarrierApi api(options);
    return api.start();
});

} // namespace

// Both account ids are drawn once per instance, and the control reset does not touch them, so they
// stay the same for the life of the process.
CarrierApi::CarrierApi(const Options& options)
    : m_options(options)
    , m_random(std::random_device{}())
    , m_scenario(defaultScenario())
    , m_uspsAccountId(newId())
    , m_fedexAccountId(newId())
{
    // Options can patch the default scenario at start. A JSON object is merged the way
    // /__control/scenario bodies are, and the latency option is applied after it, so
    // carrier-api-latency=250 sets latencyMs to 250 over any value in the scenario option.
    // json::parse and std::stoi throw on malformed text, which ends construction.
    if (auto initial = options.get("carrier-api-scenario"); !initial.empty()) {
        m_scenario.merge_patch(json::parse(initial));
    }
    if (auto latency = options.get("carrier-api-latency"); !latency.empty()) {
        m_scenario["latencyMs"] = std::stoi(latency);
    }
}

json CarrierApi::defaultScenario()
{
    // A fresh object is built on each call, so /__control/reset returns to exactly these switches,
    // whatever merges came before.
    return {
        {"latencyMs", 0},
        // valid | corrected | no_street2 | invalid | invalid_many
        {"validation", "valid"},
        // mixed | usps | fedex | none_with_message | none | token_only
        {"rates", "mixed"},
        // echo | rewritten: the shipment's address_to as the carrier will print it
        {"shipmentAddressTo", "echo"},
        // success | settle | never | error | error_later | no_label_url | pdf_for_zpl | lowercase
        {"purchase", "success"},
        {"settleAfter", 3},
        {"purchaseMessages", json::array({{{"source", "USPS"},
                                           {"code", ""},
                                           {"text", "The selected shipment date must be within 7 days of today."}}})},
        // SUCCESS | QUEUED | PENDING | ERROR | absent
        {"refund", "QUEUED"},
        {"refundSettleAfter", 1},
        {"refundOutcome", "REFUNDED"},
        // tracking number -> DELIVERED | TRANSIT | ... | null | no_details
        {"trackStatuses", json::object()},
        // success | queued | never | error | no_status | lowercase | no_documents | nothing
        {"manifest", "success"},
        {"manifestAfter", 3},
        // actual | absent | empty
        {"manifestTransactions", "actual"},
        // json | html: the body of a 404 for an unknown object
        {"notFoundStyle", "json"},
        // origin written into paging links instead of the stand-in's own (a foreign host)
        {"nextOrigin", nullptr},
        // ok | empty: document bodies
        {"documents", "ok"},
        // list GETs allowed per 60 s before a 429 (0: no limit), like a test key's 10
        {"listGetsPerMinute", 0},
    };
}

int CarrierApi::start()
{
    // Routes and hooks are all registered before the port is bound and the listening thread
    // starts, so no request can reach a partly set-up server.
    routes();
    control();
    m_server.set_pre_routing_handler(
        [this](const httplib::Request& req, httplib::Response& res) { return preRouting(req, res); });
    m_server.set_post_routing_handler(
        [](const httplib::Request& req, httplib::Response& res) { postRouting(req, res); });
    // An unknown route answers like the real service's web server: an HTML page.
    m_server.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // Only a 404 with an empty body is replaced, so the JSON 404 that notFound() writes keeps
        // its own body.
        if (res.status == 404 && res.body.empty()) {
            res.set_content(htmlNotFound(req.path), "text/html");
        }
    });
    // A handler that throws, for example std::stoi on a bad count in /__control/held or a JSON
    // access of the wrong type, is answered with a 500 HTML page and a line on standard error.
    m_server.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown";
        try {
            std::rethrow_exception(ep);
        }
        catch (const std::exception& e) {
            what = e.what();
        }
        catch (...) {
        }
        std::cerr << "carrier-api: " << what << '\n';
        res.status = 500;
        res.set_content("<h1>Server Error (500)</h1>", "text/html");
    });
    // The system picks the port. A non-positive result is returned as it is, and no thread is
    // started.
    const int port = m_server.bind_to_any_port(m_options.host);
    if (port <= 0) {
        return port;
    }
    const bool v6 = m_options.host.find(':') != std::string::npos;
    m_origin = "http://" + (v6 ? "[" + m_options.host + "]" : m_options.host) + ":" + std::to_string(port);
    // The detached thread serves until the process ends. The instance is a function-local static,
    // so the this it captures stays valid.
    std::thread([this] { m_server.listen_after_bind(); }).detach();
    return port;
}

httplib::Server::HandlerResponse CarrierApi::preRouting(const httplib::Request& req, httplib::Response& res)
{
    // Control requests skip counting, gates, latency, rate limits and faults, so a test can still
    // script the server and release gates while API requests are held.
    if (req.path.starts_with("/__control/")) {
        return httplib::Server::HandlerResponse::Unhandled;
    }
    int latency = 0;
    {
        std::unique_lock lock(m_mutex);
        // The key joins method and path, for example "GET /shipments/". A request is counted
        // before its gate, so a held request already appears in /__control/stats.
        ++m_requestCounts[req.method + " " + req.path];
        // The wait releases the mutex, so control requests and other API requests go on while this
        // one is held.
        waitAtGates(req, lock);
        // Latency is read after the gate, so a scenario change made while the request waited still
        // applies to it.
        latency = m_scenario.value("latencyMs", 0);
        // Rate limiting comes before faults, so a refused list GET neither uses up nor skips a
        // fault.
        if (rateLimited(req, res)) {
            return httplib::Server::HandlerResponse::Handled;
        }
        // Faults are tried in the order they were added. The first that matches and still has uses
        // answers, and later faults are not consulted for this request.
        for (auto& fault : m_faults) {
            // times holds the uses left: 0 means used up, and a negative value, -1 by default,
            // means unlimited.
            if (!matches(fault.method, fault.path, req) || fault.times == 0) {
                continue;
            }
            // skip lets the first matching requests through untouched, counting down by one each
            // time. With skip 2 and times 1, the third matching request gets the fault and the
            // later ones pass.
            if (fault.skip > 0) {
                --fault.skip;
                continue;
            }
            if (fault.times > 0) {
                --fault.times;
            }
            // An after fault lets the handler run normally, so its side effects happen. The answer
            // is then replaced in postRouting, which runs on this same thread.
            if (fault.after) {
                t_answerFault = json{{"status", fault.status},
                                     {"body", fault.body},
                                     {"contentType", fault.contentType},
                                     {"headers", fault.headers},
                                     {"reset", fault.reset}};
                break;
            }
            res.status = fault.status;
            for (const auto& [name, value] : fault.headers) {
                res.set_header(name, value);
            }
            res.set_content(fault.body, fault.contentType);
            // A request answered here never reaches the api wrapper that records the others, so it
            // is recorded here with its fault status.
            m_requests.push_back({{"method", req.method}, {"path", req.path}, {"fault", fault.status}});
            return httplib::Server::HandlerResponse::Handled;
        }
    }
    // The sleep comes after the lock is released, so the delay holds back only this request.
    if (latency > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(latency));
    }
    return httplib::Server::HandlerResponse::Unhandled;
}

void CarrierApi::postRouting(const httplib::Request& req, httplib::Response& res)
{
    // Only an after fault that preRouting stored on this thread is applied. std::exchange clears
    // it, so the next request on the thread starts without one.
    if (!t_answerFault) {
        return;
    }
    const json fault = *std::exchange(t_answerFault, std::nullopt);
    // For a reset, the connection is dropped and the handler's response is left as it is, so no
    // status or body reaches the client.
    if (fault.value("reset", false)) {
        resetConnection(req);
        return;
    }
    res.status = fault.value("status", 500);
    // The handler's headers are dropped, so only the fault's headers are sent.
    res.headers.clear();
    // The headers were stored as pairs, which JSON turns into two-element arrays, hence the [0]
    // for the name and [1] for the value.
    for (const auto& header : fault["headers"]) {
        res.set_header(header[0].get<std::string>(), header[1].get<std::string>());
    }
    res.set_content(fault.value("body", ""), fault.value("contentType", "text/plain"));
}

void CarrierApi::waitAtGates(const httplib::Request& req, std::unique_lock<std::mutex>& lock)
{
    // A request is held when any gate matches it. Gates are never released one by one, only all
    // together.
    const bool gated = std::any_of(m_gates.begin(), m_gates.end(),
                                   [&](const Gate& gate) { return matches(gate.method, gate.path, req); });
    if (!gated) {
        return;
    }
    // Remembers the release generation at arrival. The wait ends only once releaseGates has bumped
    // it, so a release that happened before this request arrived does not free it, and spurious
    // wakeups wait again.
    const std::uint64_t release = m_releases;
    // /__control/held waits on this count, and notifying lets it recheck against its target.
    ++m_held;
    m_heldChanged.notify_all();
    m_released.wait(lock, [&] { return m_releases != release; });
    --m_held;
}

void CarrierApi::releaseGates()
{
    // With the gates cleared, later requests pass straight through, and bumping the counter frees
    // every request now waiting.
    m_gates.clear();
    ++m_releases;
    m_released.notify_all();
}

bool CarrierApi::rateLimited(const httplib::Request& req, httplib::Response& res)
{
    static const std::set<std::string> lists = {"/transactions", "/transactions/",    "/shipments",
                                                "/shipments/",   "/carrier_accounts", "/carrier_accounts/"};
    // A limit of zero or less turns limiting off. Only GETs of the three list paths count, with or
    // without a trailing slash.
    const int limit = m_scenario.value("listGetsPerMinute", 0);
    if (limit <= 0 || req.method != "GET" || lists.count(req.path) == 0) {
        return false;
    }
    const auto now = std::chrono::steady_clock::now();
    // A sliding window: timestamps 60 s old or older drop out. With a limit of 10, the eleventh
    // list GET within one minute is refused.
    std::erase_if(m_listGets, [&](auto t) { return now - t >= std::chrono::seconds(60); });
    if (static_cast<int>(m_listGets.size()) < limit) {
        m_listGets.push_back(now);
        return false;
    }
    // The real service's 429 is not JSON; the reset is Unix seconds.
    const auto reset = std::chrono::duration_cast<std::chrono::seconds>(
                           (Clock::now() + (std::chrono::seconds(60) - (now - m_listGets.front()))).time_since_epoch())
                           .count();
    // Refused GETs are not added to the window. The reset header gives the moment the oldest
    // counted GET leaves the window: if that GET came 45 s ago, the header says now plus 15 s, in
    // Unix seconds.
    res.status = 429;
    res.set_header("X-RateLimit-Reset", std::to_string(reset));
    res.set_content("Too Many Requests", "text/plain");
    return true;
}

std::optional<bool> CarrierApi::authorize(const httplib::Request& req, httplib::Response& res)
{
    // The header must begin with the scheme word and a space. Anything else, including no header
    // at all, gets a 401 before the token is looked at.
    static const std::string scheme = "ShippoToken ";
    const std::string header = req.get_header_value("Authorization");
    if (!header.starts_with(scheme)) {
        reply(res, 401, {{"detail", "Authentication credentials were not provided."}});
        return std::nullopt;
    }
    const std::string token = header.substr(scheme.size());
    // The prefix decides the mode: the test prefix gives true and the live prefix false. A token
    // that is only a prefix, with nothing after it, is refused like an unknown one.
    for (const auto& [prefix, test] : {std::pair{std::string("shippo_test_"), true}, {"shippo_live_", false}}) {
        if (token.size() > prefix.size() && token.starts_with(prefix)) {
            return test;
        }
    }
    reply(res, 401, {{"detail", "Token does not exist"}});
    return std::nullopt;
}

void CarrierApi::routes()
{
    // Every API route: record the request, check the token, answer under the lock.
    auto api = [this](auto handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            // The mutex is held for the whole handler, so API requests are answered one at a time,
            // and the wait for latency happened earlier, outside the lock.
            std::lock_guard lock(m_mutex);
            json record = {{"method", req.method}, {"path", req.path}, {"query", json::object()}};
            for (const auto& [name, value] : req.params) {
                record["query"][name] = value;
            }
            // The record is kept before authorization, so requests with a refused token still
            // appear in /__control/requests, body included.
            if (!req.body.empty()) {
                record["body"] = parseBody(req);
            }
            const std::string header = req.get_header_value("Authorization");
            // Test tokens are no secret; a live token is never echoed back.
            record["authorization"] = header.find("shippo_live_") == std::string::npos ? header : "<live token>";
            record["contentType"] = req.get_header_value("Content-Type");
            m_requests.push_back(record);
            const auto test = authorize(req, res);
            if (!test) {
                return;
            }
            json body;
            // Only POST bodies are checked. An unparsable body, or JSON that is not an object,
            // such as an array, gets a 400 with fixed wording.
            if (req.method == "POST") {
                body = parseBody(req);
                if (body.is_discarded() || !body.is_object()) {
                    reply(res, 400, {{"detail", "JSON parse error - Expecting value: line 1 column 1 (char 0)"}});
                    return;
                }
            }
            handler(req, res, body, *test);
        };
    };

    m_server.Post(route("/addresses"),
                  api([this](const auto&, auto& res, const json& body, bool test) { createAddress(body, test, res); }));
    m_server.Post(route("/shipments"), api([this](const auto&, auto& res, const json& body, bool test) {
                      createShipment(body, test, res);
                  }));
    // Shipment and transaction lists are paged 25 at a time, carrier accounts 5 at a time.
    m_server.Get(route("/shipments"), api([this](const auto& req, auto& res, const json&, bool test) {
                     listPage("/shipments/", newestFirst(m_shipments, m_shipmentOrder, test), 25, req, res);
                 }));
    m_server.Post(route("/transactions"), api([this](const auto&, auto& res, const json& body, bool test) {
                      createTransaction(body, test, res);
                  }));
    m_server.Get(route("/transactions"), api([this](const auto& req, auto& res, const json&, bool test) {
                     auto items = newestFirst(m_transactions, m_transactionOrder, test);
                     // The list's `rate` filter: the transactions that bought that rate.
                     if (!req.has_param("rate")) {
                         listPage("/transactions/", items, 25, req, res);
                         return;
                     }
                     const std::string rate = req.get_param_value("rate");
                     // Keeps only the transactions whose rate equals the parameter exactly. The
                     // filter is passed on to listPage as an encoded query string.
                     std::erase_if(items, [&](const json* t) { return t->value("rate", "") != rate; });
                     listPage("/transactions/", items, 25, req, res,
                              "rate=" + httplib::detail::encode_query_param(rate));
                 }));
    m_server.Get(route(R"(/transactions/([^/]+))"), api([this](const auto& req, auto& res, const json&, bool test) {
                     // matches[1] is the id captured by the route's regex group.
                     readTransaction(req.matches[1], test, res);
                 }));
    m_server.Post(route("/refunds"),
                  api([this](const auto&, auto& res, const json& body, bool test) { createRefund(body, test, res); }));
    m_server.Get(route(R"(/tracks/([^/]+)/([^/]+))"), api([this](const auto& req, auto& res, const json&, bool test) {
                     readTrack(req.matches[1], req.matches[2], test, res);
                 }));
    m_server.Get(route("/carrier_accounts"), api([this](const auto& req, auto& res, const json&, bool test) {
                     // accounts is local to this handler, and listPage uses the pointers into it
                     // before it goes out of scope.
                     const json accounts = carrierAccounts(test);
                     std::vector<const json*> items;
                     for (const auto& account : accounts) {
                         items.push_back(&account);
                     }
                     listPage("/carrier_accounts/", items, 5, req, res);
                 }));
    m_server.Post(route("/manifests"), api([this](const auto&, auto& res, const json& body, bool test) {
                      createManifest(body, test, res);
                  }));
    m_server.Get(route(R"(/manifests/([^/]+))"), api([this](const auto& req, auto& res, const json&, bool test) {
                     readManifest(req.matches[1], test, res);
                 }));
    // Documents carry their own signature in the query; no token is asked for.
    m_server.Get(R"(/documents/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
        // Document requests bypass the api wrapper: no token is checked, and the record notes only
        // whether an Authorization header was sent.
        std::lock_guard lock(m_mutex);
        m_requests.push_back({{"method", req.method},
                              {"path", req.path},
                              {"authorization", req.has_header("Authorization") ? "<sent>" : ""}});
        document(req.matches[1], res);
    });
}

void CarrierApi::control()
{
    // A control body may be any JSON value, unlike an API POST body, and an empty body becomes an
    // empty object.
    auto withBody = [this](auto handler) {
        return [this, handler](const httplib::Request& req, httplib::Response& res) {
            const json body = parseBody(req);
            if (body.is_discarded()) {
                reply(res, 400, {{"detail", "control body is not JSON"}});
                return;
            }
            // The lock is taken only after parsing, so a bad body never holds it.
            std::lock_guard lock(m_mutex);
            handler(body, res);
        };
    };
    m_server.Post("/__control/scenario", withBody([this](const json& body, httplib::Response& res) {
                      // merge_patch changes only the keys given and removes any key set to null:
                      // {"rates":"none"} leaves every other switch as it was.
                      m_scenario.merge_patch(body);
                      reply(res, 200, m_scenario);
                  }));
    m_server.Post(
        "/__control/faults", withBody([this](const json& body, httplib::Response& res) {
            // Takes one fault object or an array of them. Each is appended after the existing
            // faults, so earlier faults take precedence.
            for (const auto& f : body.is_array() ? body : json::array({body})) {
                Fault fault;
                fault.method = f.value("method", "");
                fault.path = f.value("path", "");
                fault.status = f.value("status", 500);
                // A string body is sent as it is, as plain text by default. Any other JSON value
                // is serialized and defaults to application/json. With no body given, an empty
                // plain-text body is sent.
                const json given = f.contains("body") ? f["body"] : json("");
                fault.body = given.is_string() ? given.get<std::string>() : given.dump();
                fault.contentType = f.value("contentType", given.is_string() ? "text/plain" : "application/json");
                const json headers = f.value("headers", json::object());
                for (const auto& [name, value] : headers.items()) {
                    // Header values that are not strings are serialized, so 5 becomes "5".
                    fault.headers.emplace_back(name, value.is_string() ? value.get<std::string>() : value.dump());
                }
                fault.skip = f.value("skip", 0);
                // By default a fault skips nothing, applies without limit, answers before the
                // handler and does not reset the connection.
                fault.times = f.value("times", -1);
                fault.after = f.value("after", false);
                fault.reset = f.value("reset", false);
                m_faults.push_back(fault);
            }
            reply(res, 200, {{"faults", m_faults.size()}});
        }));
    m_server.Post("/__control/transactions", withBody([this](const json& body, httplib::Response& res) {
                      json stored = json::array();
                      // Each given object is merged over built defaults: a fresh id, the current
                      // time and a SUCCESS status. Mode is test unless "test" is given as false.
                      for (const auto& given : body) {
                          Transaction t;
                          t.test = given.value("test", true);
                          const auto now = timestamp();
                          t.object = {{"object_state", "VALID"},
                                      {"status", "SUCCESS"},
                                      {"object_created", now},
                                      {"object_updated", now},
                                      {"object_id", newId()},
                                      {"object_owner", "desk@example.com"},
                                      {"test", t.test},
                                      {"rate", newId()},
                                      {"tracking_number", trackingNumber(true)},
                                      {"tracking_status", "UNKNOWN"},
                                      {"eta", nullptr},
                                      {"tracking_url_provider", ""},
                                      {"label_url", ""},
                                      {"commercial_invoice_url", nullptr},
                                      {"messages", json::array()},
                                      {"metadata", ""}};
                          t.object.merge_patch(given);
                          // finalStatus is read after the merge, so it is the given status or the
                          // default SUCCESS.
                          t.finalStatus = t.object.value("status", "");
                          stored.push_back(t.object);
                          // Appending changes the list's size, which makes newestFirst rebuild its
                          // cached order on the next list request.
                          m_transactions.push_back(std::move(t));
                      }
                      reply(res, 200, stored);
                  }));
    m_server.Post("/__control/shipments", withBody([this](const json& body, httplib::Response& res) {
                      json stored = json::array();
                      for (const auto& given : body) {
                          Shipment s;
                          s.test = given.value("test", true);
                          const auto now = timestamp();
                          s.object = {{"object_id", newId()},   {"object_created", now},
                                      {"object_updated", now},  {"object_owner", "desk@example.com"},
                                      {"status", "SUCCESS"},    {"test", s.test},
                                      {"rates", json::array()}, {"messages", json::array()}};
                          s.object.merge_patch(given);
                          stored.push_back(s.object);
                          m_shipments.push_back(std::move(s));
                      }
                      reply(res, 200, stored);
                  }));
    m_server.Put("/__control/carrier_accounts", withBody([this](const json& body, httplib::Response& res) {
                     // Replaces the account list as a whole until the next reset.
                     m_carrierAccounts = body;
                     reply(res, 200, body);
                 }));
    m_server.Post("/__control/gate", withBody([this](const json& body, httplib::Response& res) {
                      // Gates add up: a request is held if any one of them matches, and a release
                      // clears them all.
                      m_gates.push_back({body.value("method", ""), body.value("path", "")});
                      reply(res, 200, {{"gates", m_gates.size()}});
                  }));
    m_server.Post("/__control/release", withBody([this](const json&, httplib::Response& res) {
                      releaseGates();
                      reply(res, 200, json::object());
                  }));
    m_server.Post("/__control/rate_reset", withBody([this](const json&, httplib::Response& res) {
                      // Empties the rate-limit window, so the next list GET is allowed at once.
                      m_listGets.clear();
                      reply(res, 200, json::object());
                  }));
    m_server.Post("/__control/reset", withBody([this](const json&, httplib::Response& res) {
                      // Gates are released first, so no request stays held across a reset. The
                      // account ids and the held count are left as they are.
                      releaseGates();
                      m_scenario = defaultScenario();
                      m_faults.clear();
                      m_requestCounts.clear();
                      m_listGets.clear();
                      m_requests = json::array();
                      m_transactions.clear();
                      m_shipments.clear();
                      m_transactionOrder.clear();
                      m_shipmentOrder.clear();
                      m_manifests.clear();
                      m_carrierAccounts.reset();
                      m_refunds.clear();
                      reply(res, 200, json::object());
                  }));
    // Answers once at least `count` requests wait at gates, or after `ms` (its "held" tells which).
    m_server.Get("/__control/held", [this](const httplib::Request& req, httplib::Response& res) {
        // By default it waits for one held request for up to 3000 ms. The held count is read after
        // the wait, so a value below count means the time ran out.
        const int count = req.has_param("count") ? std::stoi(req.get_param_value("count")) : 1;
        const int ms = req.has_param("ms") ? std::stoi(req.get_param_value("ms")) : 3000;
        std::unique_lock lock(m_mutex);
        // wait_for releases the mutex while it waits and is woken by waitAtGates each time a
        // request arrives at a gate.
        m_heldChanged.wait_for(lock, std::chrono::milliseconds(ms), [&] { return m_held >= count; });
        reply(res, 200, {{"held", m_held}});
    });
    m_server.Get("/__control/stats", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        // requests maps "METHOD path" to how many API requests came in under it; control requests
        // are not counted.
        reply(res, 200, {{"requests", m_requestCounts}, {"held", m_held}});
    });
    m_server.Get("/__control/requests", [this](const httplib::Request&, httplib::Response& res) {
        std::lock_guard lock(m_mutex);
        // The record of API requests, document requests and faulted requests, oldest first.
        reply(res, 200, m_requests);
    });
}

void CarrierApi::reply(httplib::Response& res, int status, const nlohmann::json& body)
{
    res.status = status;
    res.set_content(body.dump(), "application/json");
}

void CarrierApi::fieldError(httplib::Response& res, const std::string& field, const std::string& message)
{
    // The error is keyed by field with a list of messages: for field zip it is
    // {"zip":["message"]}.
    reply(res, 400, {{field, nlohmann::json::array({message})}});
}

void CarrierApi::notFound(httplib::Response& res, const std::string& path) const
{
    res.status = 404;
    // The notFoundStyle switch picks between a JSON detail and the same HTML page the error
    // handler uses.
    if (m_scenario.value("notFoundStyle", "json") == "html") {
        res.set_content(htmlNotFound(path), "text/html");
        return;
    }
    res.set_content(R"({"detail":"Not found."})", "application/json");
}

// A switch set to null is removed by the merge; find() keeps a missing key from being read.
std::string CarrierApi::scenarioText(const char* key) const
{
    // Returns an empty string when the key is missing or its value is not a string.
    const auto value = m_scenario.find(key);
    return value != m_scenario.end() && value->is_string() ? value->get<std::string>() : std::string{};
}

int CarrierApi::scenarioInt(const char* key) const
{
    const auto value = m_scenario.find(key);
    // Returns 0 when the key is missing or its value is not an integer, so settleAfter set to 2.5
    // reads as 0.
    return value != m_scenario.end() && value->is_number_integer() ? value->get<int>() : 0;
}

} // namespace postwick::sandbox
