/*
 * Lists ICU's two-letter region codes and looks up their display names, leaving out any code ICU
 * cannot name. The English list is built once per process and returned as a copy. The
 * current-locale lookup checks the code against a cached list, then asks ICU for the name in
 * whatever default locale is set at call time.
 */
#include "core/text/RegionNames.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "core/text/Case.h"
#include "core/text/IcuSupport.h"

namespace postwick::text {

namespace {

// ICU's two-letter region codes, in ICU's order.
std::vector<std::string> regionCodes()
{
    std::vector<std::string> codes;
    // getISOCountries returns an array of C strings ended by a null pointer.
    for (const char* const* code = icu::Locale::getISOCountries(); *code != nullptr; ++code) {
        codes.emplace_back(*code);
    }
    return codes;
}

std::optional<std::string> displayName(const std::string& code, const icu::Locale& in)
{
    icu::UnicodeString name;
    icu::Locale("", code.c_str()).getDisplayCountry(in, name);
    // ICU falls back to the code itself when it has no name.
    if (name.isEmpty() || name == icu::UnicodeString::fromUTF8(code)) {
        return std::nullopt;
    }
    return fromIcu(name);
}

} // namespace

std::vector<std::pair<std::string, std::string>> englishRegionNames()
{
    // The list is built once, with thread-safe initialization under C++ static rules; every later
    // call returns a copy.
    static const std::vector<std::pair<std::string, std::string>> names = [] {
        std::vector<std::pair<std::string, std::string>> out;
        const icu::Locale english("en_US");
        for (const std::string& code : regionCodes()) {
            if (auto name = displayName(code, english)) {
                out.emplace_back(code, std::move(*name));
            }
        }
        return out;
    }();
    return names;
}

std::optional<std::string> currentLocaleRegionName(std::string_view code)
{
    static const std::vector<std::string> codes = regionCodes();
    // Only ASCII letters are raised to upper case, so "us" and "US" find the same entry.
    const std::string upperCode = asciiUpper(code);
    for (const std::string& known : codes) {
        if (known == upperCode) {
            // The default locale is read on each call, so the name follows the locale in effect at
            // that moment.
            return displayName(known, icu::Locale::getDefault());
        }
    }
    return std::nullopt;
}

} // namespace postwick::text
