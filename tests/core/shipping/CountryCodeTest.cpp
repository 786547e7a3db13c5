/*
 * Checks CountryCode::alpha2, which turns free-form country text into a two-letter region code. It
 * accepts codes and names in any case, with dots, extra blanks or a trailing full stop, and common
 * aliases such as UK, Holland and Ivory Coast. Text matching no region comes back trimmed and
 * upper-cased. The second test walks the whole English region-name table.
 */
#include "core/shipping/CountryCode.h"

#include <string>

#include <gtest/gtest.h>

#include "core/text/Case.h"
#include "core/text/RegionNames.h"

using postwick::shipping::CountryCode;

TEST(CountryCodeTest, Alpha2_NamesCodesAndAliases)
{
    // Runs of blanks inside a name are folded. A region's name put in another order ("Netherlands,
    // The") is not recognised. "straße" shows that upper-casing expands ß to SS.
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"   ", ""},
        {"\n", ""},
        {"us", "US"},
        {" US ", "US"},
        {"U.S.", "US"},
        {"usa", "US"},
        {"U.S.A.", "US"},
        {"United States of America", "US"},
        {"  united   states\t", "US"},
        {"america", "US"},
        {"de", "DE"},
        {"Germany", "DE"},
        {"United Kingdom", "GB"},
        {"UK", "GB"},
        {"England", "GB"},
        {"Northern Ireland", "GB"},
        {"Holland", "NL"},
        {"Korea, Republic of", "KR"},
        {"Korea,  Republic of", "KR"},
        {"Japan", "JP"},
        {"japan.", "JP"},
        {"Côte d’Ivoire", "CI"},
        {"Ivory Coast", "CI"},
        {"Bosnia & Herzegovina", "BA"},
        // Not a region: the text comes back trimmed and upper-cased, punctuation and all.
        {"xx", "XX"},
        {"Netherlands, The", "NETHERLANDS, THE"},
        {" Atlantis, Lost City of ", "ATLANTIS, LOST CITY OF"},
        {"straße", "STRASSE"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(CountryCode::alpha2(input), expected) << '"' << input << '"';
    }
}

TEST(CountryCodeTest, Alpha2_EveryEnglishRegionNameAndCodeGivesTheCode)
{
    const auto regions = postwick::text::englishRegionNames();
    // A floor on the table size stops an empty or cut table from letting the loop pass with
    // nothing checked.
    ASSERT_GT(regions.size(), 240U);
    for (const auto& [code, name] : regions) {
        // Each name must map to its code, and each code in lower case must map back to itself.
        EXPECT_EQ(CountryCode::alpha2(name), code) << name;
        EXPECT_EQ(CountryCode::alpha2(postwick::text::lower(code)), code);
    }
}
