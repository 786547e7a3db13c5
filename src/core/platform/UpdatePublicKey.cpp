/*
 * Decodes the base64 key text and keeps it only when it yields exactly size (32) raw bytes.
 */
#include "core/platform/UpdatePublicKey.h"

#include "core/text/Base64.h"

namespace postwick::platform {

std::optional<std::string> UpdatePublicKey::decode(std::string_view base64)
{
    auto bytes = text::fromBase64(base64);
    if (!bytes || bytes->size() != size) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace postwick::platform
