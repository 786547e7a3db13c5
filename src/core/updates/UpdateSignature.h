#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "core/platform/UpdatePublicKey.h"

namespace postwick::updates {

// Ed25519 signatures over whole files, as `postwick-sign` makes them.
class UpdateSignature final {
public:
    static constexpr std::size_t signatureSize = 64;
    static constexpr std::size_t publicKeySize = platform::UpdatePublicKey::size;

    // The raw 32 key bytes of a base64 text, or nothing when it is not an Ed25519 public key.
    [[nodiscard]] static std::optional<std::string> decodePublicKey(std::string_view base64);
    [[nodiscard]] static bool isPublicKey(std::string_view base64) { return decodePublicKey(base64).has_value(); }

    // Whether signature (64 raw bytes) is the key's signature over the whole file.
    // Throws SystemError when the file cannot be read.
    [[nodiscard]] static bool verifyFile(const std::filesystem::path& file, std::string_view signature,
                                         std::string_view publicKeyBase64);
};

} // namespace postwick::updates
