#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/text/Regex.h"

namespace postwick::portal {

// The invoice short link an invoice QR carries: the short-link host, "/i" and the invoice
// number, found case-insensitively anywhere in a text. Digits are ASCII only.
class InvoiceShortLink final {
public:
    explicit InvoiceShortLink(std::string_view shortLinkHost);

    // The text holds a short link somewhere.
    [[nodiscard]] bool foundIn(std::string_view text) const;
    // The invoice number of a scanned or typed text, after trimming white space and line
    // breaks: the first short link's digits, else the whole text as an optional lower-case
    // "i" and four or more digits; nothing otherwise.
    [[nodiscard]] std::optional<std::string> invoiceID(std::string_view text) const;

private:
    text::Regex m_link;
    text::Regex m_bare;
};

} // namespace postwick::portal
