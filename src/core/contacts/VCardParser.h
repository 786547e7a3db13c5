#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/contacts/SourceContact.h"

namespace postwick::contacts {

// Reads vCard 2.1, 3.0 and 4.0 files into contacts, in file order: lines that end in LF after
// any run of CRs, folded lines, quoted-printable values with soft breaks, property groups
// (item1.ADR with its X-ABLabel, and its X-ABADR when that is a region code), parameters,
// escapes, CHARSET (other bytes that are not UTF-8 count as Windows-1252) and a byte-order
// mark. BASE64 values (photos, keys) are skipped.
class VCardParser final {
public:
    VCardParser() = delete;

    // Throws DecodingError naming the file and the line: a file without BEGIN:VCARD, or a
    // card without END:VCARD.
    [[nodiscard]] static std::vector<SourceContact> parse(std::string_view bytes, const std::string& fileName);
};

} // namespace postwick::contacts
