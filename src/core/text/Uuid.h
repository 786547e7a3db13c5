#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace postwick::text {

// A new random (version 4) UUID as upper-case hyphenated text.
[[nodiscard]] std::string newUuid();
// Accepts either case; gives the canonical upper-case form, or nothing.
[[nodiscard]] std::optional<std::string> parseUuid(std::string_view text);

} // namespace postwick::text
