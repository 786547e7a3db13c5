#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace postwick::label {

// Catches a carrier's standardisation dropping a house, unit or box number from a street.
// A token is an upper-cased word (a run of letters and numbers, by grapheme) holding at least
// one number; tokens are compared in NFC and ordered by code point.
struct AddressGuard final {
    [[nodiscard]] static std::set<std::string> digitTokens(std::string_view street1, std::string_view street2);
    // The tokens of the original lines missing from the final lines, in ascending order.
    [[nodiscard]] static std::vector<std::string> lostTokens(std::string_view originalStreet1,
                                                             std::string_view originalStreet2,
                                                             std::string_view finalStreet1,
                                                             std::string_view finalStreet2);
};

} // namespace postwick::label
