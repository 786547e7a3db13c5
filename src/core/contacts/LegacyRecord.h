#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/contacts/LegacyAddress.h"

namespace postwick::contacts {

// One record of the older address-book layer. Only persons are read; an address entry of an
// unexpected form is nothing.
struct LegacyRecord {
    bool isPerson = true;
    std::string firstName;
    std::string lastName;
    std::string organization;
    std::vector<std::optional<LegacyAddress>> addresses;
    std::string firstPhone; // "" when none
    std::string firstEmail; // "" when none
};

} // namespace postwick::contacts
