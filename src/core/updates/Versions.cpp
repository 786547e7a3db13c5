/*
 * Splits a version text into its numbers and compares two versions. versionParts walks the UTF-8
 * text one code point at a time with ICU, closes a piece at each non-numeric character and turns
 * each run into an int64 through readPiece. isNewer compares two such part lists from the left.
 */
#include "core/updates/Versions.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace postwick::updates {

namespace {

// piece is never empty here, since versionParts only passes runs of at least one numeric
// character.
std::int64_t readPiece(std::string_view piece)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    // Any run that from_chars cannot read to its end, such as non-ASCII digits, or that overflows
    // int64 (result_out_of_range), yields 0 instead of failing.
    if (error != std::errc() || end != piece.data() + piece.size() || piece.front() < '0' || piece.front() > '9') {
        return 0;
    }
    return value;
}

} // namespace

std::vector<std::int64_t> versionParts(std::string_view version)
{
    std::vector<std::int64_t> parts;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(version.data());
    const auto length = static_cast<std::int32_t>(version.size());
    std::int32_t pieceStart = -1;
    std::int32_t i = 0;
    // Example: "v1.10-beta2" gives [1, 10, 2]; "" and "beta" give [].
    while (i < length) {
        const std::int32_t start = i;
        UChar32 c = 0;
        // U8_NEXT moves i past one code point or one ill-formed sequence, so start..i spans
        // exactly the bytes of c.
        U8_NEXT(bytes, i, length, c);
        // Ill-formed bytes (c < 0) are not numbers either.
        const bool number = c >= 0 && u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE;
        if (number) {
            if (pieceStart < 0) {
                pieceStart = start;
            }
        }
        else if (pieceStart >= 0) {
            parts.push_back(readPiece(version.substr(pieceStart, start - pieceStart)));
            pieceStart = -1;
        }
    }
    // A number at the very end has no separator after it, so its run is closed here.
    if (pieceStart >= 0) {
        parts.push_back(readPiece(version.substr(pieceStart)));
    }
    return parts;
}

bool isNewer(std::string_view candidate, std::string_view current)
{
    const auto a = versionParts(candidate);
    const auto b = versionParts(current);
    // Example: "1.10" against "1.9" finds 10 > 9 and returns true; "1.2" against "1.2.0" pads with
    // 0, never differs and returns false.
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        const std::int64_t x = i < a.size() ? a[i] : 0;
        const std::int64_t y = i < b.size() ? b[i] : 0;
        if (x != y) {
            return x > y;
        }
    }
    return false;
}

} // namespace postwick::updates
