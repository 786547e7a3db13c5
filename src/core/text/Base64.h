#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postwick::text {

// Base64 without line breaks, with padding.
[[nodiscard]] std::string toBase64(std::string_view bytes);
// Strict base64 (padding required); nothing for anything else.
[[nodiscard]] std::optional<std::string> fromBase64(std::string_view text);

} // namespace postwick::text
