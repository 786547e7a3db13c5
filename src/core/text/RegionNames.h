#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace postwick::text {

// ICU's two-letter region codes with their English names (ICU's region list).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> englishRegionNames();
// The current locale's name for a two-letter region code of that list (either case);
// nothing for a code outside it.
[[nodiscard]] std::optional<std::string> currentLocaleRegionName(std::string_view code);

} // namespace postwick::text
