#include "core/shipping/CarrierWords.h"

#include <algorithm>
#include <iterator>

#include "core/text/Characters.h"

namespace postwick::shipping {

namespace {

// A few characters of markup or quoting before the first word stay as the carrier sent them
// ("<html><title>502"); a longer run without words is filler that would crowd the words out.
constexpr std::ptrdiff_t fillerBeforeWords = 32;

// what() is a C string, so a NUL would end a description where it stands, and the other control
// characters show as nothing readable. Tabs and line breaks (U+0085 too) are text.
bool isControl(char32_t c)
{
    if (c < 0x20) {
        return c != U'\t' && (c < 0x0A || c > 0x0D);
    }
    return c >= 0x7F && c <= 0x9F && c != 0x85;
}

bool isBlank(char32_t c)
{
    return text::isWhitespace(c) || text::isLineBreak(c);
}

} // namespace

bool CarrierWords::hasWords(std::string_view text)
{
    const std::u32string characters = text::toUtf32(text);
    return std::any_of(characters.begin(), characters.end(), text::isLetterOrDigit);
}

std::string CarrierWords::shown(std::string_view text, std::size_t characters)
{
    std::u32string kept = text::toUtf32(text);
    std::erase_if(kept, isControl);
    auto first = std::find_if_not(kept.begin(), kept.end(), isBlank);
    const auto last = std::find_if_not(kept.rbegin(), std::make_reverse_iterator(first), isBlank).base();
    const auto word = std::find_if(first, last, text::isLetterOrDigit);
    if (word != last && word - first > fillerBeforeWords) {
        first = word;
    }
    return text::characterPrefix(
        text::toUtf8(std::u32string_view(kept).substr(static_cast<std::size_t>(first - kept.begin()),
                                                      static_cast<std::size_t>(last - first))),
        characters);
}

} // namespace postwick::shipping
