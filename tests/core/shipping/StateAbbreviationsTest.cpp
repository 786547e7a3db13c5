/*
 * Checks the table that maps lower-case US state and territory names to their two-letter postal
 * codes. The table must hold 56 distinct upper-case codes, and lookups go by exact key.
 */
#include "core/shipping/StateAbbreviations.h"

#include <set>

#include <gtest/gtest.h>

namespace postwick::shipping {
namespace {

TEST(StateAbbreviationsTest, Table_HasFiftySixDistinctUpperCaseCodes)
{
    const auto& table = stateAbbreviations();
    EXPECT_EQ(table.size(), 56U);
    std::set<std::string> codes;
    for (const auto& [name, code] : table) {
        EXPECT_EQ(code.size(), 2U) << name;
        for (char c : code) {
            EXPECT_TRUE(c >= 'A' && c <= 'Z') << name;
        }
        for (char c : name) {
            EXPECT_FALSE(c >= 'A' && c <= 'Z') << name;
        }
        codes.insert(code);
    }
    EXPECT_EQ(codes.size(), 56U);
}

TEST(StateAbbreviationsTest, Lookup_NamesThatNeedCare_GiveTheirCodes)
{
    const auto& table = stateAbbreviations();
    // These names contain spaces, periods or words shared with other names.
    const std::pair<const char*, const char*> cases[] = {
        {"new york", "NY"},
        {"district of columbia", "DC"},
        {"u.s. virgin islands", "VI"},
        {"northern mariana islands", "MP"},
        {"west virginia", "WV"},
        {"american samoa", "AS"},
    };
    for (const auto& [name, code] : cases) {
        ASSERT_TRUE(table.contains(name)) << name;
        EXPECT_EQ(table.at(name), code);
    }
    // Keys are not case-folded, and punctuation must match, so 'u.s.' cannot be written as 'us'.
    EXPECT_FALSE(table.contains("New York"));
    EXPECT_FALSE(table.contains("us virgin islands"));
}

} // namespace
} // namespace postwick::shipping
