#pragma once

#include <string>
#include <string_view>

namespace postwick::portal {

// The portal's "City" field, "city, state", split in two.
struct CityState {
    std::string city;
    std::string state;

    // The last comma separates the state; both sides are trimmed of spaces and tabs. A US
    // state or territory name becomes its code; the state is upper-cased either way. Without
    // a comma the whole text is the city and the state is empty.
    [[nodiscard]] static CityState split(std::string_view text);
};

} // namespace postwick::portal
