// Addresses from carrier answers: paging links the token may follow, label and document
// URLs to download, and ids that become path segments of the next request.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/platform/UrlRules.h"
#include "core/shipping/ApiUrl.h"

using postwick::shipping::ApiUrl;

namespace {

// The transport hands the text to libcurl again: it must name the same place.
void requireStable(const ApiUrl& url)
{
    const auto again = ApiUrl::parse(url.text());
    if (!again || !again->sameOrigin(url) || again->text() != url.text()) {
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ApiUrl root = *ApiUrl::parse("https://api.example.com/v1/");
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    const bool permitted = postwick::platform::isPermittedUrl(input);
    if (const auto url = ApiUrl::parse(input)) {
        requireStable(*url);
        const bool expected =
            url->scheme() == "https" || (url->scheme() == "http" && postwick::platform::isLoopbackHost(url->host()));
        if (permitted != expected) {
            std::abort();
        }
    }
    if (const auto link = root.resolve(input); link && link->sameOrigin(root)) {
        requireStable(*link);
    }
    // An id that passes as a segment stays one: the request goes where the client meant.
    if (ApiUrl::isSafeSegment(input)) {
        const auto path = root.resolve("transactions/" + std::string(input));
        if (!path || !path->sameOrigin(root) || !path->text().starts_with("https://api.example.com/v1/transactions/") ||
            path->text().find('/', std::string_view("https://api.example.com/v1/transactions/").size()) !=
                std::string::npos) {
            std::abort();
        }
    }
    return 0;
}
