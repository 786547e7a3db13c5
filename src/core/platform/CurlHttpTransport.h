#pragma once

#include "core/platform/HttpTransport.h"

namespace postwick::platform {

// HttpTransport over libcurl: one easy handle per request, https only (plain http
// only to a loopback host), TLS verification always on, no redirects followed.
class CurlHttpTransport final : public HttpTransport {
public:
    CurlHttpTransport();
    [[nodiscard]] HttpResponse send(const HttpRequest& request, const CancellationToken* cancel = nullptr) override;
};

} // namespace postwick::platform
