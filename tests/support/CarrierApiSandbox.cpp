#include "support/CarrierApiSandbox.h"

#include <chrono>
#include <stdexcept>

namespace postwick::test {

namespace {

// Seeding thousands of rows takes seconds under the sanitizers on a loaded machine; httplib's
// 5 s default read time-out would fail a sound test.
constexpr std::chrono::seconds controlTimeout{120};

} // namespace

// The initializers rely on declaration order: the port comes from the process, and the client
// needs the port.
CarrierApiSandbox::CarrierApiSandbox()
    : m_process(POSTWICK_SANDBOX_PATH)
    , m_port(m_process.port("carrier-api"))
    , m_client("127.0.0.1", m_port)
{
    // All three time-outs are raised so that large seeding calls are not cut off.
    m_client.set_connection_timeout(controlTimeout);
    m_client.set_read_timeout(controlTimeout);
    m_client.set_write_timeout(controlTimeout);
}

std::string CarrierApiSandbox::apiRoot() const
{
    return m_process.origin("carrier-api") + "/";
}

nlohmann::json CarrierApiSandbox::call(const char* method, const std::string& path, const nlohmann::json& body)
{
    // A null body is sent as "{}", so POST and PUT always carry a JSON object.
    const std::string text = body.is_null() ? "{}" : body.dump();
    // Any method other than GET or PUT is sent as a POST.
    httplib::Result result = std::string(method) == "GET"   ? m_client.Get(path)
                             : std::string(method) == "PUT" ? m_client.Put(path, text, "application/json")
                                                            : m_client.Post(path, text, "application/json");
    if (!result) {
        throw std::runtime_error("carrier-api control " + path + " failed: " + httplib::to_string(result.error()));
    }
    if (result->status != 200) {
        // Only the first 200 characters of the reply go into the message.
        throw std::runtime_error("carrier-api control " + path + " failed: HTTP " + std::to_string(result->status) +
                                 " " + result->body.substr(0, 200));
    }
    // A reply that is not JSON makes parse throw.
    return nlohmann::json::parse(result->body);
}

void CarrierApiSandbox::scenario(const nlohmann::json& switches)
{
    call("POST", "/__control/scenario", switches);
}

void CarrierApiSandbox::fault(const nlohmann::json& fault)
{
    call("POST", "/__control/faults", fault);
}

nlohmann::json CarrierApiSandbox::seedTransactions(const nlohmann::json& transactions)
{
    return call("POST", "/__control/transactions", transactions);
}

nlohmann::json CarrierApiSandbox::seedShipments(const nlohmann::json& shipments)
{
    return call("POST", "/__control/shipments", shipments);
}

void CarrierApiSandbox::carrierAccounts(const nlohmann::json& accounts)
{
    call("PUT", "/__control/carrier_accounts", accounts);
}

void CarrierApiSandbox::gate(const std::string& method, const std::string& path)
{
    call("POST", "/__control/gate", {{"method", method}, {"path", path}});
}

void CarrierApiSandbox::release()
{
    call("POST", "/__control/release");
}

int CarrierApiSandbox::held()
{
    // A missing "held" key reads as 0.
    return call("GET", "/__control/stats").value("held", 0);
}

void CarrierApiSandbox::resetRateWindow()
{
    call("POST", "/__control/rate_reset");
}

int CarrierApiSandbox::count(const std::string& methodAndPath)
{
    // Counts are keyed by "METHOD /path"; a key that is absent reads as 0.
    return call("GET", "/__control/stats")["requests"].value(methodAndPath, 0);
}

int CarrierApiSandbox::totalRequests()
{
    int total = 0;
    const nlohmann::json stats = call("GET", "/__control/stats");
    // Adds every per-route count; for example, {"GET /a":2,"POST /b":1} gives 3.
    for (const auto& [key, n] : stats["requests"].items()) {
        total += n.get<int>();
    }
    return total;
}

nlohmann::json CarrierApiSandbox::requests()
{
    return call("GET", "/__control/requests");
}

} // namespace postwick::test
