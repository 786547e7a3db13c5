#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/portal/QuillonInvoiceItem.h"
#include "core/portal/QuillonInvoiceNote.h"
#include "core/shipping/CustomsItemType.h"
#include "core/shipping/ShippoAddress.h"

namespace postwick::portal {

// A portal invoice as read from its page. Texts stay as the portal prints them.
struct QuillonInvoice {
    std::string invoiceID;
    std::string buyerName; // never empty
    shipping::ShippoAddress address;
    std::vector<QuillonInvoiceItem> items;
    std::string shipMethod;         // "" when absent
    std::string shipCost;           // "" when absent
    std::string tracking;           // "" when none
    std::string paidAmount;         // "" when absent
    std::vector<std::string> codes; // address-flag codes, upper-case, in page order
    std::vector<QuillonInvoiceNote> notes;

    struct CodeMeaning {
        std::string title;
        std::string detail;
    };
    // What the portal's address-flag codes mean, by the exact upper-case code.
    [[nodiscard]] static const std::map<std::string, CodeMeaning>& codeMeanings();

    // The customs item type the lots suggest: gold, else currency (a note), else silver,
    // tested in that order on all titles together, lower-cased; nothing without a match.
    [[nodiscard]] std::optional<shipping::CustomsItemType> suggestedCustomsType() const;
};

} // namespace postwick::portal
