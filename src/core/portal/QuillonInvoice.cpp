/*
 * Gives the fixed meanings of the portal's address-flag codes, and suggests a customs item type
 * for an invoice by searching its lot titles for key words.
 */
#include "core/portal/QuillonInvoice.h"

#include "core/text/Case.h"

namespace postwick::portal {

const std::map<std::string, QuillonInvoice::CodeMeaning>& QuillonInvoice::codeMeanings()
{
    // A function-local static, built once on first call and shared afterwards; a lookup matches
    // only the exact upper-case code.
    static const std::map<std::string, CodeMeaning> table{
        {"2AC14",
         {"2 Address Changes in 14 Days", "The customer's address has been changed twice within a two-week span."}},
        {"ARC14",
         {"Address Revision Check (14 Days)",
          "The shipping address was changed within 14 days before or after this invoice was generated."}},
    };
    return table;
}

std::optional<shipping::CustomsItemType> QuillonInvoice::suggestedCustomsType() const
{
    std::string titles;
    for (const QuillonInvoiceItem& item : items) {
        // The space stops a word forming across titles: "Seno" then "te" joined bare would read
        // "senote" and match "note".
        if (!titles.empty()) {
            titles += ' ';
        }
        titles += item.title;
    }
    const std::string lowered = text::lower(titles);
    const auto has = [&](std::string_view word) { return lowered.find(word) != std::string::npos; };
    // "banknote" contains "note".
    if (has("gold")) {
        return shipping::CustomsItemType::Gold;
    }
    if (has("note") || has("currency")) {
        return shipping::CustomsItemType::Currency;
    }
    if (has("silver")) {
        return shipping::CustomsItemType::Silver;
    }
    // Also reached with no items, since the empty text contains none of the words.
    return std::nullopt;
}

} // namespace postwick::portal
