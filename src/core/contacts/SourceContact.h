#pragma once

#include <string>
#include <vector>

#include "core/contacts/SourcePostalAddress.h"

namespace postwick::contacts {

// One contact card as a contacts layer (a vCard file) hands it over.
struct SourceContact {
    std::string uid; // identifies linked cards; may be empty
    std::string givenName;
    std::string familyName;
    std::string organizationName;
    std::vector<SourcePostalAddress> postalAddresses;
    std::vector<std::string> phoneNumbers;
    std::vector<std::string> emailAddresses;
};

} // namespace postwick::contacts
