/*
 * Checks AddressGuard's two static functions against case tables. digitTokens gathers, as a set,
 * the upper-cased words of two street lines that hold any numeric character. lostTokens lists the
 * tokens of the original lines that are missing from the final lines. Each case compares the whole
 * result, so it also pins word splitting, case mapping and NFC normalization.
 */
#include "core/label/AddressGuard.h"

#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using postwick::label::AddressGuard;
using testing::ElementsAreArray;

TEST(AddressGuardTest, DigitTokens_WordsWithANumberUpperCased)
{
    struct Case {
        std::string street1;
        std::string street2;
        std::set<std::string> tokens;
    };
    // Words break at any character that is not a letter, digit or combining mark. So "#12-B"
    // yields only "12", because "B" holds no digit, and "1/2" yields two tokens. Numerals beyond
    // ASCII count as digits, and upper-casing maps "ⅻ" to "Ⅻ".
    const std::vector<Case> cases{
        {"123 Main St", "Apt 4B", {"123", "4B"}},
        {"PO Box 239", "", {"239"}},
        {"#12-B", "", {"12"}},
        {"1/2 Elm", "", {"1", "2"}},
        {"4b Oak", "4B", {"4B"}},
        {"Suite A", "PO BOX", {}},
        {"½ Elm", "", {"½"}},
        {"Ⅻ Crescent", "", {"Ⅻ"}},
        {"ⅻ Crescent", "", {"Ⅻ"}},
        {"五 Street", "", {"五"}},
        {"²nd Ave", "", {"²ND"}},
        // A combining mark rides with its base: "4" + acute is one character of the word.
        {"4\u0301 Elm", "", {"4\u0301"}},
        // NFC: a decomposed letter and its composed form are one token.
        {"12E\u0301", "", {"12\u00C9"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AddressGuard::digitTokens(c.street1, c.street2), c.tokens) << c.street1 << " / " << c.street2;
    }
}

TEST(AddressGuardTest, LostTokens_OriginalMinusFinalInCodePointOrder)
{
    struct Case {
        std::string original1;
        std::string original2;
        std::string final1;
        std::string final2;
        std::vector<std::string> lost;
    };
    // Extra tokens in the final lines are ignored, as with "99". Splitting "4B" into "4 B" loses
    // "4B". The result is sorted by code point, so "239 12 100" gives "100" before "12".
    const std::vector<Case> cases{
        {"123 Main St", "Apt 4B", "123 MAIN ST APT 4B", "", {}},
        {"Box 239", "", "PO BOX 23", "", {"239"}},
        {"4B", "", "4 B", "", {"4B"}},
        {"123 Oak Rd", "Suite A", "123 OAK RD", "", {}},
        {"239 12 100", "", "", "", {"100", "12", "239"}},
        {"12 Elm", "", "12 ELM 99", "", {}},
        {"12E\u0301 Rue", "", "12\u00C9 RUE", "", {}},
        {"½ Elm", "", "1 ELM", "", {"½"}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(AddressGuard::lostTokens(c.original1, c.original2, c.final1, c.final2), ElementsAreArray(c.lost))
            << c.original1 << " / " << c.final1;
    }
}
