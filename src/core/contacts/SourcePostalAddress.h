#pragma once

#include <string>

namespace postwick::contacts {

// One postal address of a contact as a contacts layer hands it over.
struct SourcePostalAddress {
    std::string street; // may hold several lines separated by "\n"
    std::string city;
    std::string state;
    std::string postalCode;
    std::string isoCountryCode; // may be empty or lower case
    std::string label;          // the user-facing label ("home"), or ""
};

} // namespace postwick::contacts
