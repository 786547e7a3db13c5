#include "core/platform/UrlRules.h"

#include <memory>
#include <string>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <strings.h>

namespace postwick::platform {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
struct TextDeleter {
    void operator()(char* text) const noexcept { curl_free(text); }
};

// Gives the empty string when the part is missing or cannot be read, so callers treat absent and
// empty alike; libcurl's copy is freed on return.
std::string part(CURLU* url, CURLUPart which)
{
    char* raw = nullptr;
    if (curl_url_get(url, which, &raw, 0) != CURLUE_OK || raw == nullptr) {
        return {};
    }
    const std::unique_ptr<char, TextDeleter> text(raw);
    return text.get();
}

// The URL as libcurl reads it; none when it does not parse as an absolute URL.
std::unique_ptr<CURLU, UrlDeleter> parsed(std::string_view text)
{
    std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(text).c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

} // namespace

bool isLoopbackHost(std::string_view host)
{
    std::string name(host);
    // Strips brackets, e.g. "[::1]" becomes "::1", since inet_pton does not accept them.
    if (name.size() >= 2 && name.front() == '[' && name.back() == ']') {
        name = name.substr(1, name.size() - 2);
    }
    if (strcasecmp(name.c_str(), "localhost") == 0) {
        return true;
    }
    in_addr v4{};
    if (inet_pton(AF_INET, name.c_str(), &v4) == 1) {
        // Any address whose first byte is 127 counts, e.g. 127.1.2.3.
        return (ntohl(v4.s_addr) >> 24) == 127;
    }
    in6_addr v6{};
    return inet_pton(AF_INET6, name.c_str(), &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

bool isPermittedUrl(std::string_view text)
{
    const auto url = parsed(text);
    if (!url) {
        return false;
    }
    const std::string scheme = part(url.get(), CURLUPART_SCHEME);
    return scheme == "https" || (scheme == "http" && isLoopbackHost(part(url.get(), CURLUPART_HOST)));
}

bool isWebPageUrl(std::string_view text)
{
    const auto url = parsed(text);
    if (!url) {
        return false;
    }
    const std::string scheme = part(url.get(), CURLUPART_SCHEME);
    if (scheme != "https" && scheme != "http") {
        return false;
    }
    // libcurl takes "https:///x" as the host "x"; a browser sees no host there at all.
    const std::size_t authority = scheme.size() + 3;
    return text.size() > authority && text.substr(scheme.size(), 3) == "://" && text[authority] != '/' &&
           !part(url.get(), CURLUPART_HOST).empty();
}

} // namespace postwick::platform
