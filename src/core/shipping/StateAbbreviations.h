#pragma once

#include <string>
#include <unordered_map>

namespace postwick::shipping {

// US states, the District of Columbia and the five inhabited territories: the lower-case
// English name with single spaces ("new york", "u.s. virgin islands") to its two-letter
// USPS code. Built once on first use; read-only.
[[nodiscard]] const std::unordered_map<std::string, std::string>& stateAbbreviations();

} // namespace postwick::shipping
