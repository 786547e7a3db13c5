/*
 * Makes random version 4 identifiers and normalises identifier text, both in the upper-case
 * 8-4-4-4-12 hyphenated form; newUuid throws SystemError when OpenSSL has no random bytes.
 */
#include "core/text/Uuid.h"

#include <array>

#include <openssl/rand.h>

#include "core/Error.h"

namespace postwick::text {

namespace {

// Offsets in the 36-character text that hold hyphens.
constexpr std::array<std::size_t, 4> hyphens{8, 13, 18, 23};

bool isHyphenPosition(std::size_t i) noexcept
{
    return i == hyphens[0] || i == hyphens[1] || i == hyphens[2] || i == hyphens[3];
}

int hexValue(char c) noexcept
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace

std::string newUuid()
{
    std::array<unsigned char, 16> bytes{};
    if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
        throw SystemError("No random bytes are available for a new identifier.");
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(36);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Tested on the text built so far: after 4 bytes it holds 8 digits, so a hyphen precedes
        // the fifth byte.
        if (isHyphenPosition(out.size())) {
            out += '-';
        }
        // High nibble first, so byte 0x4A gives "4A".
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 0x0F];
    }
    return out;
}

std::optional<std::string> parseUuid(std::string_view text)
{
    if (text.size() != 36) {
        return std::nullopt;
    }
    std::string out(text);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (isHyphenPosition(i)) {
            if (out[i] != '-') {
                return std::nullopt;
            }
        }
        else if (hexValue(out[i]) < 0) {
            return std::nullopt;
        }
        else if (out[i] >= 'a') {
            // Only a to f reach here, as digits and upper-case letters sort below 'a'; raising
            // them makes "ab" and "AB" parse alike.
            out[i] = static_cast<char>(out[i] - 'a' + 'A');
        }
    }
    return out;
}

} // namespace postwick::text
