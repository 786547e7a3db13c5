/*
 * Recognizes an invoice number in scanned text with two regexes: first a case-insensitive short
 * link anywhere, then a bare number that must be the whole trimmed text.
 */
#include "core/portal/InvoiceShortLink.h"

#include <string>

#include "core/text/Trim.h"

namespace postwick::portal {

InvoiceShortLink::InvoiceShortLink(std::string_view shortLinkHost)
    : m_link(text::Regex::escaped(shortLinkHost) + "/i([0-9]+)", text::Regex::CaseInsensitive)
    , m_bare("^i?([0-9]{4,})$")
{
}

bool InvoiceShortLink::foundIn(std::string_view text) const
{
    return m_link.matches(text);
}

std::optional<std::string> InvoiceShortLink::invoiceID(std::string_view text) const
{
    const std::string trimmed = text::trimmed(text, text::TrimSet::WhitespaceAndNewlines);
    if (auto link = m_link.firstMatch(trimmed)) {
        return link->group(1);
    }
    if (auto bare = m_bare.firstMatch(trimmed)) {
        return bare->group(1);
    }
    return std::nullopt;
}

} // namespace postwick::portal
