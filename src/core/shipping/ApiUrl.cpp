/*
 * Wraps libcurl's URL API. readOnce parses one text and extracts its written form, lower-cased
 * scheme and host, and port. parse reads twice and keeps a URL only if its written text parses
 * back to itself with the same origin. resolve joins a reference onto this URL and sends the
 * result through parse. The UTF-8 decoder and space test serve isSafeSegment, which checks one
 * path segment code point by code point.
 */
#include "core/shipping/ApiUrl.h"

#include <memory>

#include <curl/curl.h>

namespace postwick::shipping {

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const noexcept { curl_url_cleanup(url); }
};
using UrlHandle = std::unique_ptr<CURLU, UrlDeleter>;

// Copies the part into a std::string and frees libcurl's buffer; any error, including a part the
// URL lacks, yields nothing.
std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0)
{
    char* value = nullptr;
    if (curl_url_get(url, which, &value, flags) != CURLUE_OK || value == nullptr) {
        return std::nullopt;
    }
    std::string text(value);
    curl_free(value);
    return text;
}

// Byte-wise and independent of locale, so UTF-8 bytes above 0x7F pass through unchanged.
std::string asciiLower(std::string text)
{
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// One code point from UTF-8, advancing i; nothing for a malformed sequence.
std::optional<char32_t> nextCodePoint(std::string_view text, std::size_t& i) noexcept
{
    // The caller keeps i below text.size(). The lead byte picks the length: 110xxxxx has one extra
    // byte, 1110xxxx two and 11110xxx three.
    const auto lead = static_cast<unsigned char>(text[i]);
    int extra = 0;
    char32_t c = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    }
    if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        c = lead & 0x1F;
    }
    else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        c = lead & 0x0F;
    }
    else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        c = lead & 0x07;
    }
    else {
        return std::nullopt;
    }
    // The lead plus extra bytes must fit: with 2 bytes left and extra 2, 2 <= 2 rejects the
    // sequence.
    if (text.size() - i <= static_cast<std::size_t>(extra)) {
        return std::nullopt;
    }
    for (int k = 1; k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) {
            return std::nullopt;
        }
        c = (c << 6) | (next & 0x3F);
    }
    // Rejects overlong forms (C0 80 decodes to 0, below 0x80), values past 0x10FFFF and UTF-16
    // surrogates.
    static constexpr char32_t smallest[] = {0, 0x80, 0x800, 0x10000};
    if (c < smallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
        return std::nullopt;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return c;
}

bool isSpaceOrControl(char32_t c) noexcept
{
    if (c <= 0x20 || (c >= 0x7F && c <= 0xA0)) {
        return true;
    }
    // The remaining white-space code points outside the first 0xA1.
    switch (c) {
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A;
    }
}

} // namespace

std::optional<ApiUrl> ApiUrl::parse(std::string_view absolute)
{
    // libcurl decodes a host once per reading: "https://%3769/" is host 769 and is written so,
    // and that text is then host 0.0.3.1. A host it writes with "%" (from "https:///%%") is no
    // host at all. Only a text that reads the same again names the place that was checked.
    auto url = readOnce(absolute);
    if (!url || url->m_host.find('%') != std::string::npos) {
        return std::nullopt;
    }
    // Parses the written text afresh; both the text and the origin must survive unchanged.
    const auto again = readOnce(url->m_text);
    if (!again || again->m_text != url->m_text || !again->sameOrigin(*url)) {
        return std::nullopt;
    }
    return url;
}

std::optional<ApiUrl> ApiUrl::readOnce(std::string_view absolute)
{
    // c_str() would end the text at a NUL, so libcurl would see less than was checked.
    if (absolute.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    UrlHandle url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, std::string(absolute).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    ApiUrl result;
    auto text = part(url.get(), CURLUPART_URL);
    auto scheme = part(url.get(), CURLUPART_SCHEME);
    auto host = part(url.get(), CURLUPART_HOST);
    // CURLU_DEFAULT_PORT supplies the scheme's port when the text has none, so https with no port
    // yields 443.
    auto port = part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
    // An empty host is refused, since there would be no origin to compare.
    if (!text || !scheme || !host || host->empty() || !port) {
        return std::nullopt;
    }
    result.m_text = *text;
    result.m_scheme = asciiLower(*scheme);
    result.m_host = asciiLower(*host);
    // An explicit :443 on https and no port give the same number, so sameOrigin treats them alike.
    result.m_port = std::stoi(*port);
    return result;
}

std::optional<ApiUrl> ApiUrl::resolve(std::string_view reference) const
{
    if (reference.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    UrlHandle url(curl_url());
    // Setting the reference over the base on the same handle makes libcurl resolve it relative to
    // the base.
    if (!url || curl_url_set(url.get(), CURLUPART_URL, m_text.c_str(), 0) != CURLUE_OK ||
        curl_url_set(url.get(), CURLUPART_URL, std::string(reference).c_str(), 0) != CURLUE_OK) {
        return std::nullopt;
    }
    auto text = part(url.get(), CURLUPART_URL);
    if (!text) {
        return std::nullopt;
    }
    // The joined text goes through parse, so a resolved URL obeys the same round-trip rule.
    return parse(*text);
}

bool ApiUrl::sameOrigin(const ApiUrl& other) const noexcept
{
    return m_scheme == other.m_scheme && m_host == other.m_host && m_port == other.m_port;
}

bool ApiUrl::isSafeSegment(std::string_view segment) noexcept
{
    // Dot segments are refused because path resolution would turn them into the current or parent
    // directory.
    if (segment.empty() || segment == "." || segment == "..") {
        return false;
    }
    for (std::size_t i = 0; i < segment.size();) {
        const auto c = nextCodePoint(segment, i);
        // Malformed UTF-8 fails at once; % is refused so the segment cannot carry an escape that
        // decodes into another character.
        if (!c || isSpaceOrControl(*c) || *c == '/' || *c == '?' || *c == '#' || *c == '%') {
            return false;
        }
    }
    return true;
}

} // namespace postwick::shipping
