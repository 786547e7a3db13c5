/*
 * Tests the region-name lookups. One gives the full list of two-letter region codes with English
 * names; the other gives a single region's name in the current locale, which is German when this
 * suite runs.
 */
#include "core/text/RegionNames.h"

#include <map>

#include <gtest/gtest.h>

namespace postwick::text {
namespace {

TEST(RegionNames, EnglishRegionNames_IcuList_TwoLetterCodesWithEnglishNames)
{
    const auto names = englishRegionNames();
    // A map keeps one entry per code, so equal sizes mean no code appears twice in the list.
    const std::map<std::string, std::string> byCode(names.begin(), names.end());
    EXPECT_EQ(byCode.size(), names.size()); // no code twice
    EXPECT_GT(names.size(), 240U);
    EXPECT_EQ(byCode.at("GB"), "United Kingdom");
    EXPECT_EQ(byCode.at("DE"), "Germany");
    EXPECT_EQ(byCode.at("US"), "United States");
    for (const auto& [code, name] : names) {
        EXPECT_TRUE(code.size() == 2 && std::isupper(static_cast<unsigned char>(code[0])) &&
                    std::isupper(static_cast<unsigned char>(code[1])))
            << code;
        EXPECT_FALSE(name.empty()) << code;
    }
}

TEST(RegionNames, CurrentLocaleRegionName_GermanLocale_LocalNameOrNothing)
{
    // The code is accepted in either case. Unknown, empty and three-letter codes give no name.
    EXPECT_EQ(currentLocaleRegionName("ca"), "Kanada");
    EXPECT_EQ(currentLocaleRegionName("CA"), "Kanada");
    EXPECT_EQ(currentLocaleRegionName("ZZ"), std::nullopt);
    EXPECT_EQ(currentLocaleRegionName(""), std::nullopt);
    EXPECT_EQ(currentLocaleRegionName("CAN"), std::nullopt);
}

} // namespace
} // namespace postwick::text
