#pragma once

#include <string>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "support/SandboxProcess.h"

namespace postwick::test {

// A sandbox of the test's own and the carrier-API stand-in's control endpoints.
class CarrierApiSandbox final {
public:
    CarrierApiSandbox();

    // "http://127.0.0.1:<port>/", the API root to give the client.
    [[nodiscard]] std::string apiRoot() const;
    [[nodiscard]] int port() const { return m_port; }

    void scenario(const nlohmann::json& switches);
    void fault(const nlohmann::json& fault);
    nlohmann::json seedTransactions(const nlohmann::json& transactions);
    nlohmann::json seedShipments(const nlohmann::json& shipments);
    void carrierAccounts(const nlohmann::json& accounts);
    // Holds the requests that match (method empty: any; path "/x" exact, "/x*" prefix) until
    // release(); held() counts the ones waiting.
    void gate(const std::string& method, const std::string& path);
    void release();
    [[nodiscard]] int held();
    // Starts the stand-in's rate-limit window afresh, as when its minute has passed.
    void resetRateWindow();

    // How many requests the stand-in received for "METHOD /path" (query left out).
    [[nodiscard]] int count(const std::string& methodAndPath);
    // Every request received so far, oldest first (method, path, query, body, authorization).
    [[nodiscard]] nlohmann::json requests();
    [[nodiscard]] int totalRequests();

private:
    nlohmann::json call(const char* method, const std::string& path, const nlohmann::json& body = nullptr);

    SandboxProcess m_process;
    int m_port;
    httplib::Client m_client;
};

} // namespace postwick::test
