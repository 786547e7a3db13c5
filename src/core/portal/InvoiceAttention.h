#pragma once

#include <optional>
#include <string>

#include "core/portal/QuillonInvoice.h"

namespace postwick::portal {

// The warning an invoice with address-change flags or staff notes earns before its label
// is printed.
struct InvoiceAttention {
    std::string title;
    std::string message; // paragraphs, one empty line between them

    // Nothing for an invoice without codes and notes.
    [[nodiscard]] static std::optional<InvoiceAttention> of(const QuillonInvoice& invoice);
};

} // namespace postwick::portal
