#pragma once

#include <string>
#include <vector>

#include "core/portal/QuillonInvoiceItem.h"
#include "core/portal/QuillonInvoiceNote.h"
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
};

} // namespace postwick::portal
