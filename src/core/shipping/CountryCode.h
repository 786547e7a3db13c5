#pragma once

#include <string>
#include <string_view>

namespace postwick::shipping {

// Turns a country as people write it into the ISO 3166-1 alpha-2 code the carrier API wants.
struct CountryCode {
    // A two-letter region code, an English region name, one of the common aliases ("UK",
    // "Holland") or an inverted name ("Korea, Republic of") gives its code; text it cannot
    // place comes back trimmed and upper-cased; blank text gives "". Safe from any thread.
    [[nodiscard]] static std::string alpha2(std::string_view country);
};

} // namespace postwick::shipping
