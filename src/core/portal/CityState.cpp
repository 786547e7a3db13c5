/*
 * Splits the portal's "city, state" text at its last comma and turns the state part into an
 * upper-case code.
 */
#include "core/portal/CityState.h"

#include "core/shipping/StateAbbreviations.h"
#include "core/text/Case.h"
#include "core/text/Characters.h"
#include "core/text/Trim.h"

namespace postwick::portal {

CityState CityState::split(std::string_view text)
{
    const size_t comma = text.rfind(',');
    if (comma == std::string_view::npos) {
        return {text::trimmed(text, text::TrimSet::BlanksAndTabs), std::string()};
    }
    CityState result{text::trimmed(text.substr(0, comma), text::TrimSet::BlanksAndTabs),
                     text::trimmed(text.substr(comma + 1), text::TrimSet::BlanksAndTabs)};
    // Only texts of three or more characters are looked up, in lower case, so "mo" goes straight
    // to "MO", while a full name found in the table is replaced by its entry.
    if (text::characterCount(result.state) >= 3) {
        const auto& table = shipping::stateAbbreviations();
        if (auto it = table.find(text::lower(result.state)); it != table.end()) {
            result.state = it->second;
        }
    }
    result.state = text::upper(result.state);
    return result;
}

} // namespace postwick::portal
