/*
 * Shortens a company name for a label. The store-name conversions run first. The name is then
 * split at separators into words, and a word whose leading letters and digits form a hot word
 * becomes that run's upper-cased first character. A last pass replaces hot words anywhere in the
 * text. Separators pass through unchanged, and the result loses blanks and tabs at both ends.
 */
#include "core/shipping/CompanySanitizer.h"

#include <algorithm>
#include <array>
#include <vector>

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

// Each separator ends the current word and is copied to the output as it stands, so "Gold-Coins"
// keeps its hyphen and becomes "G-C".
bool isSeparator(std::string_view character)
{
    return character == "-" || character == " " || character == "/" || character == ":" || character == ";" ||
           character == ".";
}

// Compares the lower-cased word with the list, so "GOLD" and "Gold" both match; only a word with a
// non-ASCII byte goes through the full lower-casing.
bool isHotWord(std::string_view word)
{
    // Root-locale lower case is ASCII lowering for ASCII words, without a trip through ICU.
    const bool ascii =
        std::all_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    const std::string lowered = ascii ? text::asciiLower(word) : text::lower(word);
    return std::find(hotWords.begin(), hotWords.end(), lowered) != hotWords.end();
}

// A word keeps everything after its leading run of letters and digits; a hot run becomes its initial.
void flushWord(std::vector<std::string_view>& word, std::string& output)
{
    // Counts leading clusters whose first code point is a letter or digit; for "Coins'" the run is
    // five clusters.
    std::size_t run = 0;
    while (run < word.size() && text::isLetterOrDigit(text::toUtf32(word[run]).front())) {
        ++run;
    }
    // The clusters of a word lie side by side in the text.
    const auto joined = [&](std::size_t from, std::size_t to) {
        // Makes one view from the first cluster's start to the last one's end, valid only while
        // the name text lives; an empty range gives an empty view.
        return from >= to ? std::string_view{}
                          : std::string_view(word[from].data(),
                                             static_cast<std::size_t>(word[to - 1].data() + word[to - 1].size() -
                                                                      word[from].data()));
    };
    // Example: "Coins'" becomes "C'"; an empty word, as between two separators, adds nothing.
    if (run > 0 && isHotWord(joined(0, run))) {
        output += text::upper(word.front());
        output += joined(run, word.size());
    }
    else {
        output += joined(0, word.size());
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
        name = text::replaceAllIgnoringCase(name, conversion.match, conversion.replacement);
    }

    std::string output;
    std::vector<std::string_view> word;
    text::forEachCharacter(name, [&](std::string_view character) {
        if (isSeparator(character)) {
            flushWord(word, output);
            output += character;
        }
        else {
            word.push_back(character);
        }
    });
    // The last word has no separator after it, so it is flushed here.
    flushWord(word, output);

    // Catches hot words inside longer words that the word pass kept whole, as "Goldcoast" becomes
    // "Gcoast"; longer forms come first, so "coins" becomes "C" rather than "coin" leaving "Cs".
    for (const std::string_view hot : hotWords) {
        output = text::replaceAllIgnoringCase(output, hot, text::upper(hot.substr(0, 1)));
    }
    return text::trimmed(output, text::TrimSet::BlanksAndTabs);
}

} // namespace postwick::shipping
