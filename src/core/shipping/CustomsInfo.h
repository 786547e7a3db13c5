#pragma once

#include <string>

#include "core/shipping/CustomsItemType.h"

namespace postwick::shipping {

// The customs declaration as the user filled it. The defaults are a new declaration's.
// Equality compares the texts canonically (NFC).
struct CustomsInfo {
    CustomsItemType itemType = CustomsItemType::Silver;
    std::string quantity = "1"; // pieces, as typed
    std::string value = "25";   // declared total in US dollars, as typed
    std::string signer;         // may be empty: the declaration falls back to the sender's name

    friend bool operator==(const CustomsInfo& a, const CustomsInfo& b);
};

} // namespace postwick::shipping
