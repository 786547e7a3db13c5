#pragma once

#include <string>

namespace postwick::portal {

// One lot of a portal invoice, as the page prints it.
struct QuillonInvoiceItem {
    std::string id; // a new UUID when the item is read, fixed afterwards
    std::string title;
    std::string qty;
    std::string total;
};

} // namespace postwick::portal
