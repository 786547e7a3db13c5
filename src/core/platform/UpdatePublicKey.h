#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace postwick::platform {

// The update feed's signing key as the installation configures it: an Ed25519 public key in
// base64. The configuration checks its form here; the updater verifies signatures with it.
class UpdatePublicKey final {
public:
    static constexpr std::size_t size = 32;

    // The raw key bytes, or nothing when the text is not a base64 key of that size.
    [[nodiscard]] static std::optional<std::string> decode(std::string_view base64);
};

} // namespace postwick::platform
