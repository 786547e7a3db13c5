/*
 * Folds each contact's name, company and address summary into caseless form once, then answers a
 * query by trimming it and folding it the same way, keeping the positions of rows where any of the
 * three texts contains it.
 */
#include "core/contacts/AddressFilter.h"

#include "core/text/Trim.h"
#include "core/text/Unicode.h"

namespace postwick::contacts {

AddressFilter::AddressFilter(const std::vector<stores::PostalContact>& all)
{
    m_rows.reserve(all.size());
    for (const auto& contact : all) {
        m_rows.push_back({text::localizedCaselessForm(contact.name), text::localizedCaselessForm(contact.company),
                          text::localizedCaselessForm(contact.addressSummary())});
    }
}

std::string AddressFilter::trimmedQuery(std::string_view query)
{
    return text::trimmed(query, text::TrimSet::BlanksAndTabs);
}

std::vector<std::size_t> AddressFilter::matching(std::string_view query) const
{
    std::vector<std::size_t> result;
    const std::string trimmed = trimmedQuery(query);
    // A query of only blanks and tabs selects every row: for three contacts, the result is 0, 1,
    // 2.
    if (trimmed.empty()) {
        result.reserve(m_rows.size());
        for (std::size_t i = 0; i < m_rows.size(); ++i) {
            result.push_back(i);
        }
        return result;
    }
    // Folded as the rows were, so both sides are compared in the same form.
    const std::string needle = text::localizedCaselessForm(trimmed);
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        if (row.name.find(needle) != std::string::npos || row.company.find(needle) != std::string::npos ||
            row.summary.find(needle) != std::string::npos) {
            result.push_back(i);
        }
    }
    return result;
}

} // namespace postwick::contacts
