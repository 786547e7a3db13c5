#include "core/portal/QuillonInvoice.h"

#include "core/text/Case.h"

namespace postwick::portal {

std::optional<shipping::CustomsItemType> QuillonInvoice::suggestedCustomsType() const
{
    std::string titles;
    for (const QuillonInvoiceItem& item : items) {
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
    return std::nullopt;
}

} // namespace postwick::portal
