#pragma once

// The stand-ins the application, built by its composition root, runs against: the carrier API
// and the staff portal over TLS with one staff account, and the configuration file that points
// the program at them. Needs POSTWICK_SANDBOX_PATH.

#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "support/SandboxProcess.h"

namespace postwick::test {

class ApplicationStandIns final {
public:
    static constexpr const char* portalHost = "staff.northvale.example";
    static constexpr const char* staffUser = "clerk@northvale.example";
    static constexpr const char* staffPassword = "desk password 7";

    // Keeps the portal's certificates and the configuration file in `folder`.
    explicit ApplicationStandIns(const std::filesystem::path& folder)
        : sandbox(POSTWICK_SANDBOX_PATH,
                  {"--portal-cert-dir=" + (folder / "certs").string(), std::string("--portal-host=") + portalHost,
                   std::string("--portal-user=") + staffUser, std::string("--portal-password=") + staffPassword})
        , configFile(folder / "config.json")
    {
        const nlohmann::json config{
            {"apiRoot", sandbox.origin("carrier-api") + "/"},
            {"portalHost", portalHost},
            {"portalPort", sandbox.port("portal")},
            {"portalCaFile", (folder / "certs" / "ca.pem").string()},
        };
        std::ofstream(configFile) << config.dump();
    }

    // The portal probe's route to the stand-in ("HOST:PORT:127.0.0.1:PORT").
    [[nodiscard]] std::string probeConnectTo() const
    {
        const std::string port = std::to_string(sandbox.port("portal"));
        return std::string(portalHost) + ":" + port + ":127.0.0.1:" + port;
    }

    SandboxProcess sandbox;
    std::filesystem::path configFile;
};

} // namespace postwick::test
