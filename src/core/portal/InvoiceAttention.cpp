/*
 * Builds the pre-shipping warning for an invoice: one paragraph per flag code, a review
 * instruction after the codes, then one paragraph per staff note. The paragraphs are joined with
 * blank lines, under a title that depends on whether any code is present.
 */
#include "core/portal/InvoiceAttention.h"

#include <vector>

namespace postwick::portal {

std::optional<InvoiceAttention> InvoiceAttention::of(const QuillonInvoice& invoice)
{
    if (invoice.codes.empty() && invoice.notes.empty()) {
        return std::nullopt;
    }
    static const std::string flag = "\u26A0\uFE0F ";
    std::vector<std::string> paragraphs;
    for (const std::string& code : invoice.codes) {
        const auto& meanings = QuillonInvoice::codeMeanings();
        if (auto it = meanings.find(code); it != meanings.end()) {
            paragraphs.push_back(flag + code + " — " + it->second.title + "\n" + it->second.detail);
        }
        else {
            paragraphs.push_back(flag + code + " — unrecognized address flag.");
        }
    }
    if (!invoice.codes.empty()) {
        paragraphs.emplace_back("Open this invoice in quillon and review the Address Change History (the flag appears "
                                "next to the logged IP / username) before printing a label.");
    }
    for (const QuillonInvoiceNote& note : invoice.notes) {
        // Author and date are joined with a dash only when both are present; a note with neither
        // gets the bare "Invoice note:" header.
        std::string line = note.by;
        if (!note.date.empty()) {
            line += (line.empty() ? "" : " — ") + note.date;
        }
        std::string paragraph = "\U0001F4DD Invoice note";
        if (!line.empty()) {
            paragraph += " (" + line + ")";
        }
        paragraphs.push_back(paragraph + ":\n" + note.text);
    }
    InvoiceAttention attention;
    attention.title = invoice.codes.empty() ? "Invoice " + invoice.invoiceID + " Has Notes"
                                            : "Check Invoice " + invoice.invoiceID + " Before Shipping";
    for (const std::string& paragraph : paragraphs) {
        if (!attention.message.empty()) {
            attention.message += "\n\n";
        }
        attention.message += paragraph;
    }
    return attention;
}

} // namespace postwick::portal
