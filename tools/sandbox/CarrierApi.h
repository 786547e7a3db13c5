#pragma once

// A stand-in for the carrier REST API: the endpoints the client uses, the same JSON,
// token authentication, paging with absolute links to itself, label and SCAN-form
// documents, and switches for the answers the client must survive.
//
// Start-up switches: --carrier-api-scenario=<JSON merged into the switches>,
// --carrier-api-latency=<milliseconds before each answer>.
//
// Control endpoints (no token; loopback only, like the whole sandbox):
//   POST /__control/scenario          merge-patch the switches (see defaultScenario())
//   POST /__control/faults            append faults: [{method, path ("/x" exact, "/x*" prefix),
//                                     status, body, contentType, headers, skip, times, after,
//                                     reset}]; with "after" the request is carried out first and
//                                     only its answer is replaced (a purchase made, its answer
//                                     lost); with "reset" too the connection is reset instead of
//                                     answering
//   POST /__control/transactions      add stored transactions (fields given override defaults)
//   POST /__control/shipments         add stored shipments
//   PUT  /__control/carrier_accounts  replace the carrier-account list
//   POST /__control/gate              hold matching requests ({method, path} as for faults) until
//                                     the next release; stats count the ones waiting as "held"
//   POST /__control/release           let every held request go on and drop the gates
//   POST /__control/rate_reset        start the rate-limit window afresh, as when its minute has
//                                     passed (tests wait through a fake sleeper, not a real minute)
//   POST /__control/reset             forget everything (held requests are released)
//   GET  /__control/stats             {"requests": {"GET /transactions/<id>": n, ...}, "held": n}
//   GET  /__control/requests          the requests received, oldest first

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "Sandbox.h"

namespace postwick::sandbox {

class CarrierApi final {
public:
    explicit CarrierApi(const Options& options);
    CarrierApi(const CarrierApi&) = delete;
    CarrierApi& operator=(const CarrierApi&) = delete;

    // Binds a free port on the configured host, serves on a thread of its own, gives the port.
    int start();

    [[nodiscard]] static nlohmann::json defaultScenario();

private:
    using Clock = std::chrono::system_clock;

    struct Fault {
        std::string method;
        std::string path;
        int status = 500;
        std::string body;
        std::string contentType;
        std::vector<std::pair<std::string, std::string>> headers;
        int skip = 0;
        int times = -1; // -1: every time
        bool after = false;
        bool reset = false;
    };

    struct Transaction {
        nlohmann::json object;
        bool test = true;
        int reads = 0;
        // The scripted purchase: the status given by the settleAt-th read and later.
        std::string finalStatus;
        int settleAt = 0;
        nlohmann::json finalFields; // fields set when it settles
        bool manifested = false;
        bool refunded = false;
        int refundReads = 0;
    };

    struct Shipment {
        nlohmann::json object;
        bool test = true;
    };

    struct Manifest {
        nlohmann::json object;
        bool test = true;
        int reads = 0;
        std::string finalStatus;
        int settleAt = 0;
        nlohmann::json finalFields;
    };

    struct Gate {
        std::string method; // empty: any
        std::string path;   // "/x" exact, "/x*" prefix, "*x" suffix
    };

    // Routing
    void routes();
    void control();
    httplib::Server::HandlerResponse preRouting(const httplib::Request& req, httplib::Response& res);
    // Replaces the answer of a request carried out, for a fault "after" it.
    static void postRouting(const httplib::Request& req, httplib::Response& res);
    // Waits, with the lock held by `lock`, while a gate matches the request.
    void waitAtGates(const httplib::Request& req, std::unique_lock<std::mutex>& lock);
    void releaseGates(); // with the lock held
    // Answers 429 when the list GETs of the last minute reached the scenario's limit.
    bool rateLimited(const httplib::Request& req, httplib::Response& res);
    // The caller's mode (true: test token), or nothing after answering 401.
    std::optional<bool> authorize(const httplib::Request& req, httplib::Response& res);

    // Endpoints (called with the lock held)
    void createAddress(const nlohmann::json& body, bool test, httplib::Response& res);
    void createShipment(const nlohmann::json& body, bool test, httplib::Response& res);
    void createTransaction(const nlohmann::json& body, bool test, httplib::Response& res);
    void readTransaction(const std::string& id, bool test, httplib::Response& res);
    void createRefund(const nlohmann::json& body, bool test, httplib::Response& res);
    void readTrack(const std::string& carrier, const std::string& number, bool test, httplib::Response& res);
    void createManifest(const nlohmann::json& body, bool test, httplib::Response& res);
    void readManifest(const std::string& id, bool test, httplib::Response& res);
    // One page of the items; `filter` ("name=value&…", already encoded) is kept in the paging links.
    void listPage(const std::string& path, const std::vector<const nlohmann::json*>& items, int defaultSize,
                  const httplib::Request& req, httplib::Response& res, const std::string& filter = {});
    void document(const std::string& name, httplib::Response& res);

    // Objects
    [[nodiscard]] std::string newId();
    [[nodiscard]] std::string timestamp(Clock::time_point t) const;
    [[nodiscard]] std::string timestamp() const { return timestamp(Clock::now()); }
    [[nodiscard]] nlohmann::json addressObject(const nlohmann::json& given, bool test);
    [[nodiscard]] nlohmann::json ratesFor(const nlohmann::json& shipment, bool test);
    [[nodiscard]] std::string documentUrl(const std::string& file);
    [[nodiscard]] std::string trackingNumber(bool usps);
    [[nodiscard]] const nlohmann::json* findRate(const std::string& rateId, bool test, const Shipment** owner) const;
    [[nodiscard]] nlohmann::json successFields(const Transaction& t, const std::string& labelFileType,
                                               const nlohmann::json& rate, const Shipment& shipment);
    void advance(Transaction& t);
    void advance(Manifest& m);
    [[nodiscard]] nlohmann::json carrierAccounts(bool test) const;

    // Answers
    static void reply(httplib::Response& res, int status, const nlohmann::json& body);
    static void fieldError(httplib::Response& res, const std::string& field, const std::string& message);
    void notFound(httplib::Response& res, const std::string& path) const;
    [[nodiscard]] std::string scenarioText(const char* key) const;
    [[nodiscard]] int scenarioInt(const char* key) const;

    Options m_options;
    httplib::Server m_server;
    std::string m_origin;
    std::mutex m_mutex;
    std::mt19937_64 m_random;
    nlohmann::json m_scenario;
    std::vector<Fault> m_faults;
    std::vector<Gate> m_gates;
    std::condition_variable m_released;
    // Told each time a request stops at a gate.
    std::condition_variable m_heldChanged;
    std::uint64_t m_releases = 0;
    int m_held = 0;
    std::map<std::string, int> m_requestCounts;
    std::vector<std::chrono::steady_clock::time_point> m_listGets;
    nlohmann::json m_requests = nlohmann::json::array();
    std::vector<Transaction> m_transactions;
    std::vector<Shipment> m_shipments;
    // Newest-first orders of the two lists, kept while nothing is added (objects never change
    // their creation time).
    std::vector<std::size_t> m_transactionOrder;
    std::vector<std::size_t> m_shipmentOrder;
    std::vector<Manifest> m_manifests;
    std::string m_uspsAccountId;
    std::string m_fedexAccountId;
    std::optional<nlohmann::json> m_carrierAccounts; // replaced through control
    std::map<std::string, std::string> m_refunds;    // transaction id -> refund id
};

} // namespace postwick::sandbox
