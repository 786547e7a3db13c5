#pragma once

#include <string>
#include <utility>
#include <vector>

namespace postwick::text {

// ICU's two-letter region codes with their English names (ICU's region list).
[[nodiscard]] std::vector<std::pair<std::string, std::string>> englishRegionNames();

} // namespace postwick::text
