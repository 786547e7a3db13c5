/*
 * Finds the number-bearing words, such as house or flat numbers, that an edit of the two street
 * lines dropped. digitTokens collects these words from both lines, and lostTokens keeps those of
 * the original that the final text lacks.
 */
#include "core/label/AddressGuard.h"

#include <algorithm>
#include <iterator>

#include <unicode/uchar.h>

#include "core/text/Case.h"
#include "core/text/Characters.h"
#include "core/text/Unicode.h"

namespace postwick::label {

namespace {

char32_t firstScalar(const std::string& grapheme)
{
    const std::u32string scalars = text::toUtf32(grapheme);
    return scalars.empty() ? U'\0' : scalars.front();
}

bool isNumberScalar(char32_t c)
{
    return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}

bool isLetterScalar(char32_t c)
{
    return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}

} // namespace

std::set<std::string> AddressGuard::digitTokens(std::string_view street1, std::string_view street2)
{
    std::string joined(street1);
    // The space keeps the last word of the first line from joining the first word of the second.
    joined += ' ';
    joined += street2;

    std::set<std::string> tokens;
    std::string word;
    bool hasNumber = false;
    // A word is kept only if one of its graphemes is a number. NFC makes composed and decomposed
    // spellings equal.
    const auto endWord = [&] {
        if (hasNumber) {
            tokens.insert(text::nfc(word));
        }
        word.clear();
        hasNumber = false;
    };
    // Upper-casing first makes "12b" and "12B" one token. Any grapheme whose first scalar is
    // neither a letter nor a number ends the word, so "Flat 3a, 12-14 High St" gives 3A, 12 and
    // 14.
    for (const std::string& grapheme : text::characters(text::upper(joined))) {
        const char32_t first = firstScalar(grapheme);
        if (isNumberScalar(first)) {
            hasNumber = true;
        }
        else if (!isLetterScalar(first)) {
            endWord();
            continue;
        }
        word += grapheme;
    }
    endWord();
    return tokens;
}

std::vector<std::string> AddressGuard::lostTokens(std::string_view originalStreet1, std::string_view originalStreet2,
                                                  std::string_view finalStreet1, std::string_view finalStreet2)
{
    const std::set<std::string> original = digitTokens(originalStreet1, originalStreet2);
    const std::set<std::string> kept = digitTokens(finalStreet1, finalStreet2);
    // UTF-8 byte order is code-point order, so the sets are already sorted as wanted.
    std::vector<std::string> lost;
    std::set_difference(original.begin(), original.end(), kept.begin(), kept.end(), std::back_inserter(lost));
    return lost;
}

} // namespace postwick::label
