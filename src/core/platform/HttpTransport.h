#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postwick::platform {

class CancellationToken;

struct HttpRequest {
    std::string method = "GET";
    std::string url; // absolute
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    std::chrono::milliseconds timeout{60'000};
    bool headOnly = false; // HEAD: no body is read
    std::string caFile;    // extra trust anchors, empty for the system's
    // Connection overrides ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"), e.g. a host name served on loopback.
    std::vector<std::string> connectTo;
    // Most body bytes accepted; a longer answer fails. 0: no limit.
    std::uint64_t maxBodyBytes = 0;
    // When set, the body is written to this file (created 0600, or emptied) as it arrives,
    // instead of being kept in HttpResponse::body.
    std::filesystem::path bodyFile;
};

struct HttpResponse {
    long status = 0;
    std::vector<std::pair<std::string, std::string>> headers; // names as received
    std::string body;

    // Case-insensitive header lookup; empty when absent.
    [[nodiscard]] std::string header(std::string_view name) const;
};

// Thrown for a failure below HTTP (refused, time-out, TLS, disallowed scheme);
// the text is the transport library's own.
class TransportError;

// One request, one answer. https only, plus http for loopback hosts; TLS verification
// always on. Safe to use from several threads at once.
class HttpTransport {
public:
    virtual ~HttpTransport() = default;
    [[nodiscard]] virtual HttpResponse send(const HttpRequest& request, const CancellationToken* cancel = nullptr) = 0;
};

} // namespace postwick::platform
