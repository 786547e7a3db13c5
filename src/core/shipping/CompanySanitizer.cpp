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
        name = text::replaceAllIgnoringCase(name, conversion.match, conversion.replacement);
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
        output = text::replaceAllIgnoringCase(output, hot, text::upper(hot.substr(0, 1)));
    }
    return text::trimmed(output, text::TrimSet::BlanksAndTabs);
}

} // namespace postwick::shipping
