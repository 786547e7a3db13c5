/*
 * Tests Unicode normalization and locale-aware comparison. NFC composes "e" plus a combining acute
 * into "é", and canonical equality and hashing treat the two forms alike. The localized compare
 * and contains functions follow the current German locale's collation and case rules.
 */
#include "core/text/Unicode.h"

#include <gtest/gtest.h>

namespace postwick::text {
namespace {

const std::string decomposed = "Jose\xCC\x81"; // e + U+0301
const std::string precomposed = "Jos\xC3\xA9"; // U+00E9

TEST(Unicode, CanonicalEquality_EquivalentForms_EqualAndHashEqually)
{
    // Composition turns the decomposed form into the precomposed bytes and leaves ASCII text
    // unchanged.
    EXPECT_EQ(nfc(decomposed), precomposed);
    EXPECT_TRUE(canonicalEquals(decomposed, precomposed));
    EXPECT_EQ(canonicalHash(decomposed), canonicalHash(precomposed));
    EXPECT_FALSE(canonicalEquals("Jose", precomposed));
    EXPECT_EQ(nfc("plain"), "plain");
}

// The test runs in de_DE.
TEST(Unicode, LocalizedComparisons_CurrentLocale_FollowCollationAndCaseRules)
{
    EXPECT_LT(localizedCompare("\xC3\xA4pfel", "birne"), 0); // byte order would put ä last
    EXPECT_LT(localizedCompare("a", "B"), 0);
    EXPECT_NE(localizedCompare("abc", "ABC"), 0);
    // Case is ignored but accents are not: "é" still differs from "e".
    EXPECT_EQ(localizedCaseInsensitiveCompare("abc", "ABC"), 0);
    EXPECT_NE(localizedCaseInsensitiveCompare("\xC3\xA9", "e"), 0);

    EXPECT_TRUE(localizedContainsIgnoringCase("M\xC3\xBCller GmbH", "M\xC3\x9CLLER"));
    // Case folding maps "ß" to "ss", so "STRASSE" written with ß is found in "strasse".
    EXPECT_TRUE(localizedContainsIgnoringCase("Hauptstrasse 5", "STRA\xC3\x9F"
                                                                "E"));
    // The search sees through normalization differences as well as case.
    EXPECT_TRUE(localizedContainsIgnoringCase(precomposed, decomposed));
    EXPECT_FALSE(localizedContainsIgnoringCase("Cafe", "caf\xC3\xA9"));
    // An empty needle is found in any text.
    EXPECT_TRUE(localizedContainsIgnoringCase("anything", ""));
}

} // namespace
} // namespace postwick::text
