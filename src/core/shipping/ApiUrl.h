#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postwick::shipping {

// An absolute URL as libcurl's URL parser reads it, with the parts the client checks:
// its origin (scheme, host, port) before a token goes out, and its scheme before a download.
class ApiUrl final {
public:
    // Nothing when the text is not an absolute URL, or when libcurl would read the text it
    // writes for it as another place (the transport parses that text again).
    [[nodiscard]] static std::optional<ApiUrl> parse(std::string_view absolute);
    // The reference (relative, or absolute and kept as it is) resolved against this URL;
    // nothing when it does not form a URL.
    [[nodiscard]] std::optional<ApiUrl> resolve(std::string_view reference) const;

    [[nodiscard]] const std::string& text() const noexcept { return m_text; }
    [[nodiscard]] const std::string& scheme() const noexcept { return m_scheme; } // lower case
    [[nodiscard]] const std::string& host() const noexcept { return m_host; }     // lower case, IPv6 in brackets
    [[nodiscard]] int port() const noexcept { return m_port; }                    // the scheme's when not given
    [[nodiscard]] bool sameOrigin(const ApiUrl& other) const noexcept;

    // Whether text from outside may stand as one path segment: not empty, not "." or "..",
    // valid UTF-8 without / ? # %, white space or control characters.
    [[nodiscard]] static bool isSafeSegment(std::string_view segment) noexcept;

private:
    ApiUrl() = default;
    [[nodiscard]] static std::optional<ApiUrl> readOnce(std::string_view absolute);

    std::string m_text;
    std::string m_scheme;
    std::string m_host;
    int m_port = 0;
};

} // namespace postwick::shipping
