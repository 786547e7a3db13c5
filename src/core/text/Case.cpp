/*
 * Converts case and searches without regard to case in UTF-8 text. The full mappings (upper,
 * lower, capitalized) go through an ICU UnicodeString and back, while the ASCII helpers touch only
 * the bytes A–Z and a–z. Search folds the text and the needle code point by code point into
 * FoldedText, which keeps each code point's starting byte offset, so a match among folded code
 * points maps back to a byte range of the original text. findIn moves a cursor past each match, so
 * repeated calls continue after the previous one.
 */
#include "core/text/Case.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/text/IcuSupport.h"

namespace postwick::text {

namespace {

char asciiLowerChar(char c) noexcept
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

char asciiUpperChar(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

bool isAscii(std::string_view text) noexcept
{
    // Any byte of 0x80 or above belongs to a multi-byte UTF-8 sequence.
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Simple-case-folded code points with the byte offset where each starts; the last
// offset is the end of the text.
struct FoldedText {
    std::vector<UChar32> codePoints;
    std::vector<std::size_t> offsets;
};

FoldedText folded(std::string_view text, std::size_t from)
{
    FoldedText out;
    const char* s = text.data();
    const std::size_t length = text.size();
    // A byte yields at most one code point, and one extra slot holds the end offset.
    out.codePoints.reserve(length - std::min(from, length) + 1);
    out.offsets.reserve(length - std::min(from, length) + 1);
    for (std::size_t i = from; i < length;) {
        out.offsets.push_back(i);
        UChar32 c = 0;
        // Ill-formed bytes become U+FFFD, and i always moves forward, so the offsets stay in step
        // with the code points.
        U8_NEXT_OR_FFFD(s, i, length, c);
        // Simple case folding maps one code point to one, so both sequences keep one entry per
        // code point. As a result "ß" does not match "ss".
        out.codePoints.push_back(c < 0x80 ? asciiLowerChar(static_cast<char>(c)) : u_foldCase(c, U_FOLD_CASE_DEFAULT));
    }
    out.offsets.push_back(length);
    return out;
}

// Byte range of the first case-insensitive occurrence in haystack at or after code point start.
std::optional<std::pair<std::size_t, std::size_t>> findIn(const FoldedText& haystack,
                                                          const std::vector<UChar32>& wanted, std::size_t& start)
{
    const std::size_t n = haystack.codePoints.size();
    const std::size_t m = wanted.size();
    // The scan compares naively at each position. The condition i + m <= n also makes a needle
    // longer than the text find nothing.
    for (std::size_t i = start; i + m <= n; ++i) {
        std::size_t k = 0;
        while (k < m && haystack.codePoints[i + k] == wanted[k]) {
            ++k;
        }
        if (k == m) {
            // The cursor moves past the whole match, so matches never overlap.
            start = i + m;
            return std::pair{haystack.offsets[i], haystack.offsets[i + m]};
        }
    }
    // Leaving the cursor at the end makes a caller's loop stop.
    start = n;
    return std::nullopt;
}

std::optional<std::pair<std::size_t, std::size_t>> findRange(std::string_view text, std::string_view needle,
                                                             std::size_t from)
{
    if (from > text.size()) {
        return std::nullopt;
    }
    if (needle.empty()) {
        return std::pair{from, from};
    }
    std::size_t start = 0;
    // Folding starts at from, and the offsets are absolute byte positions in text, so the returned
    // range needs no adjustment.
    return findIn(folded(text, from), folded(needle, 0).codePoints, start);
}

} // namespace

std::string upper(std::string_view text)
{
    icu::UnicodeString s = toIcu(text);
    s.toUpper(icu::Locale::getRoot());
    return fromIcu(s);
}

std::string lower(std::string_view text)
{
    icu::UnicodeString s = toIcu(text);
    s.toLower(icu::Locale::getRoot());
    return fromIcu(s);
}

std::string capitalized(std::string_view text)
{
    const icu::UnicodeString source = toIcu(text);
    icu::UnicodeString out;
    bool afterCased = false;
    for (int32_t i = 0; i < source.length();) {
        const UChar32 c = source.char32At(i);
        const int32_t next = source.moveIndex32(i, 1);
        // Each code point is mapped on its own. NO_BREAK_ADJUSTMENT makes toTitle title-case the
        // piece's first character as it is.
        icu::UnicodeString piece(source, i, next - i);
        if (afterCased) {
            piece.toLower(icu::Locale::getRoot());
        }
        else {
            piece.toTitle(nullptr, icu::Locale::getRoot(), U_TITLECASE_NO_BREAK_ADJUSTMENT);
        }
        out += piece;
        // Case-ignorable characters such as the apostrophe leave the state alone, so in "o'NEIL"
        // the N follows the cased o and is lowered. The underscore is neither case-ignorable nor
        // cased, so the letter after it starts a new word.
        if (!u_hasBinaryProperty(c, UCHAR_CASE_IGNORABLE)) {
            afterCased = u_hasBinaryProperty(c, UCHAR_CASED);
        }
        i = next;
    }
    return fromIcu(out);
}

std::string asciiLower(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = asciiLowerChar(c);
    }
    return out;
}

std::string asciiUpper(std::string_view text)
{
    std::string out(text);
    for (char& c : out) {
        c = asciiUpperChar(c);
    }
    return out;
}

bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) noexcept
{
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (asciiLowerChar(a[i]) != asciiLowerChar(b[i])) {
            return false;
        }
    }
    return true;
}

std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from)
{
    const auto range = findRange(text, needle, from);
    return range ? range->first : std::string_view::npos;
}

bool containsIgnoringCase(std::string_view text, std::string_view needle)
{
    return findRange(text, needle, 0).has_value();
}

std::string replaceAllIgnoringCase(std::string_view text, std::string_view needle, std::string_view replacement)
{
    if (needle.empty()) {
        return std::string(text);
    }
    // For ASCII text and needle, simple case folding is ASCII lowering: search the lowered bytes.
    // Rules that run over a whole imported text pass after pass (company names) rely on this.
    if (isAscii(text) && isAscii(needle)) {
        // ASCII lowering keeps every byte in place, so a position in haystack is the same position
        // in text.
        const std::string haystack = asciiLower(text);
        const std::string wanted = asciiLower(needle);
        std::string out;
        std::size_t copied = 0;
        // Each new search starts after the previous match, so a replacement is never searched. For
        // example, "AaAa" with needle "aa" and replacement "a" matches at 0 and 2, giving "aa".
        for (std::size_t at = haystack.find(wanted); at != std::string::npos; at = haystack.find(wanted, copied)) {
            out.append(text.substr(copied, at - copied));
            out.append(replacement);
            copied = at + wanted.size();
        }
        out.append(text.substr(copied));
        return out;
    }
    const FoldedText haystack = folded(text, 0);
    const std::vector<UChar32> wanted = folded(needle, 0).codePoints;
    std::string out;
    std::size_t copied = 0;
    std::size_t start = 0;
    while (const auto range = findIn(haystack, wanted, start)) {
        out.append(text.substr(copied, range->first - copied));
        out.append(replacement);
        // The end of the matched range in the original bytes, whose length can differ from the
        // needle's.
        copied = range->second;
    }
    out.append(text.substr(copied));
    return out;
}

} // namespace postwick::text
