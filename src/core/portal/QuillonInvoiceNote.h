#pragma once

#include <string>

namespace postwick::portal {

// A staff note on a portal invoice, as the page prints it.
struct QuillonInvoiceNote {
    std::string id; // a new UUID per note
    std::string text;
    std::string by;
    std::string date;
};

} // namespace postwick::portal
