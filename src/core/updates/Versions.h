#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace postwick::updates {

// The numbers of a version text: pieces between characters that are not numbers (Unicode
// numeric type None); a piece that is not plain ASCII digits, or too large, counts as 0.
[[nodiscard]] std::vector<std::int64_t> versionParts(std::string_view version);

// Whether candidate is a later version than current, part by part, a missing part counting as 0.
[[nodiscard]] bool isNewer(std::string_view candidate, std::string_view current);

} // namespace postwick::updates
