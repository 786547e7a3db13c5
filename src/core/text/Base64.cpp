/*
 * Encodes and decodes standard padded base64 through OpenSSL's EVP_EncodeBlock and
 * EVP_DecodeBlock. Decoding checks the alphabet and the padding positions itself first, then trims
 * the zero bytes that padding adds.
 */
#include "core/text/Base64.h"

#include <cstddef>

#include <openssl/evp.h>

namespace postwick::text {

std::string toBase64(std::string_view bytes)
{
    // For 4 input bytes this is 4 * ((4 + 2) / 3) = 8 characters, plus one for the terminating NUL
    // that EVP_EncodeBlock writes. The returned length excludes the NUL, so the resize drops it.
    std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length =
        EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    text.resize(static_cast<std::size_t>(length));
    return text;
}

std::optional<std::string> fromBase64(std::string_view text)
{
    if (text.empty() || text.size() % 4 != 0) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool plain =
            (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
        // '=' only as padding, at most two at the very end.
        const bool padding = c == '=' && i + 2 >= text.size() && (i + 1 == text.size() || text[i + 1] == '=');
        if (!plain && !padding) {
            return std::nullopt;
        }
    }
    // EVP_DecodeBlock writes 3 bytes for every 4 characters, padding included.
    std::string bytes(3 * text.size() / 4, '\0');
    const int length =
        EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                        reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) {
        return std::nullopt;
    }
    // EVP_DecodeBlock counts the padding as zero bytes.
    const std::size_t padding = text.ends_with("==") ? 2 : text.ends_with("=") ? 1 : 0;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

} // namespace postwick::text
