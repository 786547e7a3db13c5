/*
 * Counts, cuts and splits UTF-8 text by extended grapheme clusters, using one ICU character break
 * iterator per thread that reads the bytes through Utf8Text. forEachClusterEnd is the single walk
 * that the cluster functions share, reporting where each cluster ends as a byte offset. Line
 * handling works on the raw bytes through lineBreakLength. The remaining helpers convert between
 * UTF-8 and UTF-32 and classify code points by their Unicode general category.
 */
#include "core/text/Characters.h"

#include <climits>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "core/Error.h"
#include "core/text/IcuSupport.h"
#include "core/text/Utf8Text.h"

namespace postwick::text {

namespace {

// Creating a break iterator loads rule data; each thread keeps one.
icu::BreakIterator& clusterIterator()
{
    // The iterator is built on first use in each thread. It keeps the text it was last given, so
    // each thread has its own iterator instead of sharing one.
    thread_local const std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> created(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        checkIcu(status, "Creating a character break iterator");
        return created;
    }();
    return *iterator;
}

// Calls onEnd with the byte offset where each cluster ends until it returns false.
template <typename OnEnd>
void forEachClusterEnd(std::string_view text, OnEnd&& onEnd)
{
    if (text.empty()) {
        return;
    }
    // The iterator reports offsets as int32_t.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw Error("The text is too long to process.");
    }
    Utf8Text utext(text);
    icu::BreakIterator& iterator = clusterIterator();
    UErrorCode status = U_ZERO_ERROR;
    // After setText the iterator sits at boundary 0, so the first next() returns the end of the
    // first cluster and DONE follows the last one.
    iterator.setText(utext.get(), status);
    checkIcu(status, "Splitting text into characters");
    for (int32_t end = iterator.next(); end != icu::BreakIterator::DONE; end = iterator.next()) {
        if (!onEnd(static_cast<std::size_t>(end))) {
            break;
        }
    }
}

// Byte offset where the first n clusters end.
std::size_t clusterPrefixLength(std::string_view text, std::size_t n)
{
    std::size_t length = 0;
    std::size_t seen = 0;
    // An n above the cluster count runs the walk to the end, so the result is the text's size. For
    // example, with "e" followed by a combining acute accent and then "x" (bytes 65 CC 81 78) and
    // n = 1, the first cluster ends at 3 and the walk stops there.
    if (n == 0) {
        return 0;
    }
    forEachClusterEnd(text, [&](std::size_t end) {
        length = end;
        return ++seen < n;
    });
    return length;
}

// Bytes taken by the line break that starts at i (CR LF as one), or 0.
std::size_t lineBreakLength(std::string_view s, std::size_t i) noexcept
{
    // A position past the end reads as 0, which matches no break, so the checks near the end never
    // read outside the view.
    const auto byte = [&](std::size_t k) { return k < s.size() ? static_cast<unsigned char>(s[k]) : 0U; };
    const unsigned c = byte(i);
    if (c == '\r') {
        // CR LF counts as one break of two bytes; a lone CR counts as one byte.
        return byte(i + 1) == '\n' ? 2 : 1;
    }
    // LF, VT and FF; CR was handled above.
    if (c >= 0x0A && c <= 0x0C) {
        return 1;
    }
    // The UTF-8 encoding of U+0085 is C2 85.
    if (c == 0xC2 && byte(i + 1) == 0x85) {
        return 2; // U+0085
    }
    if (c == 0xE2 && byte(i + 1) == 0x80 && (byte(i + 2) == 0xA8 || byte(i + 2) == 0xA9)) {
        return 3; // U+2028, U+2029
    }
    return 0;
}

} // namespace

std::size_t characterCount(std::string_view text)
{
    std::size_t count = 0;
    forEachClusterEnd(text, [&](std::size_t) {
        ++count;
        return true;
    });
    return count;
}

std::string characterPrefix(std::string_view text, std::size_t n)
{
    return std::string(text.substr(0, clusterPrefixLength(text, n)));
}

std::string characterSuffixFrom(std::string_view text, std::size_t n)
{
    return std::string(text.substr(clusterPrefixLength(text, n)));
}

std::vector<std::string> characters(std::string_view text)
{
    std::vector<std::string> clusters;
    std::size_t begin = 0;
    forEachClusterEnd(text, [&](std::size_t end) {
        clusters.emplace_back(text.substr(begin, end - begin));
        begin = end;
        return true;
    });
    return clusters;
}

void forEachCharacter(std::string_view text, const std::function<void(std::string_view)>& visit)
{
    std::size_t begin = 0;
    forEachClusterEnd(text, [&](std::size_t end) {
        visit(text.substr(begin, end - begin));
        begin = end;
        return true;
    });
}

bool isLineBreak(char32_t c) noexcept
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

std::vector<std::string> splitLines(std::string_view text)
{
    const std::vector<std::string_view> views = splitLineViews(text);
    // Each view is copied into an owned string.
    return {views.begin(), views.end()};
}

std::vector<std::string_view> splitLineViews(std::string_view text)
{
    std::vector<std::string_view> lines;
    std::size_t begin = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = lineBreakLength(text, i)) {
            lines.emplace_back(text.substr(begin, i - begin));
            i += length;
            begin = i;
        }
        else {
            ++i;
        }
    }
    // The piece after the last break is always added, so "a\n" gives "a" and "", and an empty text
    // gives one empty piece.
    lines.emplace_back(text.substr(begin));
    return lines;
}

std::string replaceLineBreaks(std::string_view text, std::string_view replacement)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        if (const std::size_t length = lineBreakLength(text, i)) {
            out += replacement;
            i += length;
        }
        else {
            // Bytes that do not start a break are copied as they are, including the bytes of other
            // multi-byte characters.
            out += text[i++];
        }
    }
    return out;
}

std::u32string toUtf32(std::string_view text)
{
    std::u32string out;
    // A byte yields at most one code point, so this reservation is always enough.
    out.reserve(text.size());
    const char* s = text.data();
    const std::size_t length = text.size();
    for (std::size_t i = 0; i < length;) {
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(s, i, length, c);
        out += static_cast<char32_t>(c);
    }
    return out;
}

std::string toUtf8(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) {
        // U8_APPEND_UNSAFE assumes a valid scalar value, so surrogates and values past U+10FFFF
        // become U+FFFD before encoding.
        const UChar32 code = c > 0x10FFFF || U_IS_SURROGATE(c) ? 0xFFFD : static_cast<UChar32>(c);
        char buffer[U8_MAX_LENGTH];
        std::size_t used = 0;
        U8_APPEND_UNSAFE(buffer, used, code);
        out.append(buffer, used);
    }
    return out;
}

bool isLetterOrDigit(char32_t c)
{
    // U_GET_GC_MASK turns the general category into a single bit, so one AND tests a whole group
    // of categories.
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & (U_GC_L_MASK | U_GC_N_MASK)) != 0;
}

bool isNumber(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_N_MASK) != 0;
}

bool isPunctuation(char32_t c)
{
    return (U_GET_GC_MASK(static_cast<UChar32>(c)) & U_GC_P_MASK) != 0;
}

bool isWhitespace(char32_t c) noexcept
{
    // The only space separator in ASCII is the space; ICU answers the rest (trimming asks twice a field).
    if (c < 0x80) {
        return c == U' ' || c == U'\t';
    }
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

bool isValidUtf8(std::string_view bytes) noexcept
{
    const char* s = bytes.data();
    const std::size_t length = bytes.size();
    for (std::size_t i = 0; i < length;) {
        UChar32 c = 0;
        // U8_NEXT sets c negative for any ill-formed sequence, such as a truncated, overlong or
        // surrogate encoding.
        U8_NEXT(s, i, length, c);
        if (c < 0) {
            return false;
        }
    }
    return true;
}

} // namespace postwick::text
