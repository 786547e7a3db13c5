/*
 * Trims code points from both ends of UTF-8 text with one shared scan, taking the set to trim as a
 * predicate: either a named TrimSet or an explicit list of code points. trimmedView returns a view
 * into the input, and the trimmed overloads copy the result into a string.
 */
#include "core/text/Trim.h"

#include <climits>

#include <unicode/utf8.h>

#include "core/Error.h"
#include "core/text/Characters.h"

namespace postwick::text {

namespace {

template <typename InSet>
std::string_view trimmedBy(std::string_view text, InSet&& inSet)
{
    // ICU's backward step works on int32_t offsets.
    if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
        throw Error("The text is too long to process.");
    }
    const char* s = text.data();
    int32_t begin = 0;
    auto end = static_cast<int32_t>(text.size());
    while (begin < end) {
        int32_t next = begin;
        UChar32 c = 0;
        // Decodes one code point forward. Ill-formed bytes reach the predicate as U+FFFD, so they
        // are trimmed only when the set contains U+FFFD.
        U8_NEXT_OR_FFFD(s, next, end, c);
        if (!inSet(static_cast<char32_t>(c))) {
            break;
        }
        // begin only moves past whole code points, so the result never splits a multibyte
        // character.
        begin = next;
    }
    while (end > begin) {
        int32_t previous = end;
        UChar32 c = 0;
        // The backward step uses begin as its lower bound, so it cannot reach back into bytes the
        // forward scan has already trimmed. For example, "  a  " with BlanksAndTabs ends with
        // begin 2 and end 3, giving "a".
        U8_PREV_OR_FFFD(s, begin, previous, c);
        if (!inSet(static_cast<char32_t>(c))) {
            break;
        }
        end = previous;
    }
    return text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin));
}

} // namespace

std::string trimmed(std::string_view text, TrimSet set)
{
    return std::string(trimmedView(text, set));
}

std::string_view trimmedView(std::string_view text, TrimSet set)
{
    switch (set) {
    case TrimSet::Whitespace:
        return trimmedBy(text, [](char32_t c) { return isWhitespace(c); });
    case TrimSet::WhitespaceAndNewlines:
        return trimmedBy(text, [](char32_t c) { return isWhitespace(c) || isLineBreak(c); });
    case TrimSet::BlanksAndTabs:
        return trimmedBy(text, [](char32_t c) { return c == U' ' || c == U'\t'; });
    case TrimSet::Punctuation:
        return trimmedBy(text, [](char32_t c) { return isPunctuation(c); });
    }
    // Reached only for a value outside the enumerators; the text comes back untouched.
    return text;
}

std::string trimmed(std::string_view text, std::u32string_view characters)
{
    // The lambda holds characters by reference, which is sound because it runs only inside
    // trimmedBy. With U" ," the text ", a ," becomes "a".
    return std::string(trimmedBy(text, [&](char32_t c) { return characters.find(c) != std::u32string_view::npos; }));
}

} // namespace postwick::text
