#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/stores/PostalContact.h"

namespace postwick::contacts {

// The address-book search: a row matches when its name, company or address summary contains
// the query, letter case ignored by the user's locale. Each row's texts are folded once, when
// the filter is made for a new list, so that a keystroke only searches.
class AddressFilter final {
public:
    AddressFilter() = default;
    explicit AddressFilter(const std::vector<stores::PostalContact>& all);

    // Positions in the list of the rows the query selects, in list order; every row when the
    // query holds nothing but blanks and tabs.
    [[nodiscard]] std::vector<std::size_t> matching(std::string_view query) const;
    // The query as it is searched: blanks and tabs trimmed from both ends.
    [[nodiscard]] static std::string trimmedQuery(std::string_view query);

private:
    struct Row {
        std::string name;
        std::string company;
        std::string summary;
    };
    std::vector<Row> m_rows;
};

} // namespace postwick::contacts
