#pragma once

#include <optional>
#include <string>

namespace postwick::contacts {

// One address entry of a person in the older address-book layer; a part that is missing
// (or not a text there) is nothing.
struct LegacyAddress {
    std::optional<std::string> street;
    std::optional<std::string> city;
    std::optional<std::string> state;
    std::optional<std::string> zip;
    std::optional<std::string> countryCode;
    std::string label; // the user-facing label, or ""
};

} // namespace postwick::contacts
