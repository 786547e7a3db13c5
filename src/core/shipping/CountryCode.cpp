/*
 * Resolves free-form country text to a two-letter code through lookup tables built once from the
 * English region names and a fixed alias list. Names and aliases are keyed by a normalized form,
 * so case, full stops, commas and extra blanks do not matter. alpha2 tries a valid code first,
 * then the normalized name, then the comma-separated pieces in reverse order, and otherwise
 * returns the upper-cased text.
 */
#include "core/shipping/CountryCode.h"

#include <array>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/text/Case.h"
#include "core/text/Characters.h"
#include "core/text/RegionNames.h"
#include "core/text/Trim.h"

namespace postwick::shipping {

namespace {

// Upper-cased, full stops removed, commas as blanks, runs of white space as one blank.
std::string normalize(std::string_view name)
{
    // Example: " united  states, of america. " gives "UNITED STATES OF AMERICA"; commas and blanks
    // only end words, so repeated ones leave no extra blank.
    std::u32string text = text::toUtf32(text::upper(name));
    std::u32string joined;
    std::u32string word;
    const auto flush = [&] {
        if (!word.empty()) {
            if (!joined.empty()) {
                joined += U' ';
            }
            joined += word;
            word.clear();
        }
    };
    for (const char32_t c : text) {
        if (c == U'.') {
            continue;
        }
        if (c == U',' || text::isWhitespace(c)) {
            flush();
        }
        else {
            word += c;
        }
    }
    flush();
    return text::toUtf8(joined);
}

constexpr std::array<std::pair<std::string_view, std::string_view>, 28> aliases{{
    {"USA", "US"},
    {"US", "US"},
    {"UNITED STATES", "US"},
    {"UNITED STATES OF AMERICA", "US"},
    {"AMERICA", "US"},
    {"UK", "GB"},
    {"GREAT BRITAIN", "GB"},
    {"ENGLAND", "GB"},
    {"SCOTLAND", "GB"},
    {"WALES", "GB"},
    {"NORTHERN IRELAND", "GB"},
    {"SOUTH KOREA", "KR"},
    {"UAE", "AE"},
    {"UNITED ARAB EMIRATES", "AE"},
    {"KOREA SOUTH", "KR"},
    {"REPUBLIC OF KOREA", "KR"},
    {"NORTH KOREA", "KP"},
    {"KOREA NORTH", "KP"},
    {"RUSSIA", "RU"},
    {"TAIWAN", "TW"},
    {"VIETNAM", "VN"},
    {"CZECH REPUBLIC", "CZ"},
    {"CZECHIA", "CZ"},
    {"IVORY COAST", "CI"},
    {"MACAU", "MO"},
    {"HONG KONG", "HK"},
    {"HOLLAND", "NL"},
    {"NETHERLANDS", "NL"},
}};

struct Tables {
    std::unordered_set<std::string> validCodes;
    std::unordered_map<std::string, std::string> nameMap;
};

const Tables& tables()
{
    // Built once, on first use; only read afterwards.
    static const Tables built = [] {
        // Function-local static initialization runs once even with concurrent callers, so every
        // thread sees the finished tables.
        Tables t;
        for (const auto& [code, name] : text::englishRegionNames()) {
            const std::string upperCode = text::asciiUpper(code);
            t.validCodes.insert(upperCode);
            // A region without a name still counts as a valid code but cannot be found by name.
            if (!name.empty()) {
                t.nameMap[normalize(name)] = upperCode;
            }
        }
        // Inserted after the region names, so an alias wins when its normalized form equals a
        // region name's.
        for (const auto& [alias, code] : aliases) {
            t.nameMap[normalize(alias)] = std::string(code);
        }
        return t;
    }();
    return built;
}

const std::string* lookUp(std::string_view name)
{
    const auto& map = tables().nameMap;
    const auto it = map.find(normalize(name));
    // The pointer refers into the static map and stays valid for the rest of the program.
    return it == map.end() ? nullptr : &it->second;
}

} // namespace

std::string CountryCode::alpha2(std::string_view country)
{
    const std::string trimmed = text::trimmed(country, text::TrimSet::WhitespaceAndNewlines);
    if (trimmed.empty()) {
        return {};
    }
    std::string upper = text::upper(trimmed);
    // Two characters that are a known region code pass as they are; any other two-letter text
    // falls through to the name and alias lookups.
    if (text::characterCount(upper) == 2 && tables().validCodes.contains(upper)) {
        return upper;
    }
    if (const std::string* code = lookUp(upper)) {
        return *code;
    }
    if (trimmed.find(',') != std::string::npos) {
        // "Korea, Republic of" → "Republic of Korea".
        std::vector<std::string> pieces;
        std::size_t start = 0;
        // Runs to one past the end so the text after the last comma is kept; an empty piece, as
        // after a trailing comma, is dropped. Example: "Korea, Republic of" gives "Korea" and
        // "Republic of", reversed to "Republic of Korea", which the alias list maps to "KR".
        while (start <= trimmed.size()) {
            const std::size_t comma = std::min(trimmed.find(',', start), trimmed.size());
            std::string piece =
                text::trimmed(std::string_view(trimmed).substr(start, comma - start), text::TrimSet::Whitespace);
            if (comma > start) {
                pieces.push_back(std::move(piece));
            }
            start = comma + 1;
        }
        std::string reversed;
        for (auto it = pieces.rbegin(); it != pieces.rend(); ++it) {
            if (!reversed.empty()) {
                reversed += ' ';
            }
            reversed += *it;
        }
        if (const std::string* code = lookUp(reversed)) {
            return *code;
        }
    }
    return upper;
}

} // namespace postwick::shipping
