#include "core/shipping/CompanySanitizer.h"

#include <array>

#include "core/text/Case.h"
#include "core/text/Characters.h"
#include "core/text/Trim.h"

namespace postwick::shipping {

namespace {

// Longer forms come before their stems ("coins" before "coin") for the embedded pass.
constexpr std::array<std::string_view, 69> hotWords{
    "coins",        "coin",         "jewels",         "jewelry",       "jewel",       "numismatics", "numismatica",
    "numismatic",   "numismatists", "numismatist",    "numis",         "bullion",     "silver",      "gold",
    "diamonds",     "diamond",      "precious",       "metals",        "metal",       "gems",        "gem",
    "dollars",      "dollar",       "pennies",        "penny",         "currencies",  "currency",    "collectables",
    "collectibles", "collectable",  "collectible",    "collectors",    "collector",   "tangible",    "assets",
    "asset",        "rarities",     "rarity",         "rare",          "wholesalers", "wholesaler",  "stamps",
    "stamp",        "antiques",     "antique",        "errors",        "error",       "chests",      "chest",
    "numispro",     "numiplus",     "commemoratives", "commemorative", "shoppes",     "shoppe",      "exchange",
    "banknotes",    "notes",        "note",           "treasures",     "treasure",    "universe",    "pennywise",
    "mints",        "mint",         "states",         "state",         "americana",   "numentio",
};

bool isSeparator(std::string_view character)
{
    return character == "-" || character == " " || character == "/" || character == ":" || character == ";" ||
           character == ".";
}

bool isHotWord(std::string_view word)
{
    const std::string lowered = text::lower(word);
    for (const std::string_view hot : hotWords) {
        if (lowered == hot) {
            return true;
        }
    }
    return false;
}

// Byte length of the first `count` code points of text (from `from`).
std::size_t codePointSpan(std::string_view utf8, std::size_t from, std::size_t count)
{
    std::size_t end = from;
    for (std::size_t seen = 0; seen < count && end < utf8.size(); ++seen) {
        ++end;
        while (end < utf8.size() && (static_cast<unsigned char>(utf8[end]) & 0xC0U) == 0x80U) {
            ++end;
        }
    }
    return end - from;
}

// Every case-insensitive occurrence, left to right; a replacement is never searched again.
std::string replaceCaseInsensitive(std::string_view haystack, std::string_view search, std::string_view replacement)
{
    if (search.empty()) {
        return std::string(haystack);
    }
    // Simple case folding maps code point to code point, so a match spans as many code points
    // as the search text.
    const std::size_t searchLength = text::toUtf32(search).size();
    std::string result;
    std::size_t from = 0;
    while (from < haystack.size()) {
        const std::size_t at = text::findIgnoringCase(haystack, search, from);
        if (at == std::string_view::npos) {
            break;
        }
        result.append(haystack.substr(from, at - from));
        result.append(replacement);
        from = at + codePointSpan(haystack, at, searchLength);
    }
    if (from < haystack.size()) {
        result.append(haystack.substr(from));
    }
    return result;
}

// A word keeps everything after its leading run of letters and digits; a hot run becomes its initial.
void flushWord(std::vector<std::string>& word, std::string& output)
{
    std::size_t run = 0;
    while (run < word.size() && text::isLetterOrDigit(text::toUtf32(word[run]).front())) {
        ++run;
    }
    std::string leading;
    for (std::size_t i = 0; i < run; ++i) {
        leading += word[i];
    }
    if (run > 0 && isHotWord(leading)) {
        output += text::upper(word.front());
        for (std::size_t i = run; i < word.size(); ++i) {
            output += word[i];
        }
    }
    else {
        for (const std::string& character : word) {
            output += character;
        }
    }
    word.clear();
}

} // namespace

std::string CompanySanitizer::sanitize(std::string_view company,
                                       std::span<const platform::StoreNameConversion> storeNames)
{
    if (company.empty()) {
        return {};
    }
    std::string name(company);
    for (const auto& conversion : storeNames) {
        name = replaceCaseInsensitive(name, conversion.match, conversion.replacement);
    }

    std::string output;
    std::vector<std::string> word;
    for (std::string& character : text::characters(name)) {
        if (isSeparator(character)) {
            flushWord(word, output);
            output += character;
        }
        else {
            word.push_back(std::move(character));
        }
    }
    flushWord(word, output);

    for (const std::string_view hot : hotWords) {
        output = replaceCaseInsensitive(output, hot, text::upper(hot.substr(0, 1)));
    }
    return text::trimmed(output, text::TrimSet::BlanksAndTabs);
}

} // namespace postwick::shipping
