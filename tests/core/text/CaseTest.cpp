/*
 * Tests the case helpers in three groups: full Unicode upper, lower and title casing; ASCII-only
 * folding that passes multi-byte sequences through; and case-insensitive search and replace that
 * work on byte offsets. Table rows are checked in a loop, and the input is attached to each
 * failure.
 */
#include "core/text/Case.h"

#include <gtest/gtest.h>

namespace postwick::text {
namespace {

TEST(Case, UpperLower_RootLocale_FullMapping)
{
    // The expected result is one character longer than the input, so upper must use full case
    // mapping, where one character can become two letters, and not a one-to-one map.
    EXPECT_EQ(upper("Stra\xC3\x9F"
                    "e"),
              "STRASSE");
    EXPECT_EQ(upper("istanbul \xC3\xA9t\xC3\xA9"), "ISTANBUL \xC3\x89T\xC3\x89"); // no Turkic dotted I
    EXPECT_EQ(lower("\xC3\x84PFEL IST"), "\xC3\xA4pfel ist");
    EXPECT_EQ(upper(""), "");
}

// The expected values show that a space, underscore, hyphen or digit before a letter starts a new
// word, while an apostrophe does not, and the rest of each word is lowercased.
TEST(Case, Capitalized_Table_TitleCasesEachWordStart)
{
    const struct {
        std::string text;
        std::string expected;
    } cases[] = {
        {"REFUNDREJECTED", "Refundrejected"},
        {"REFUND_PENDING", "Refund_Pending"},
        {"hello  wide-world", "Hello  Wide-World"},
        {"o'NEIL 3rd", "O'neil 3Rd"},
        {"\u00E9T\u00C9 \u01C6EMAL", "\u00C9t\u00E9 \u01C5emal"}, // title-case digraph
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(capitalized(c.text), c.expected) << c.text;
    }
}

// Only the bytes A-Z and a-z change, so multi-byte letters keep their case and never compare equal
// to their other case; strings of different lengths are never equal.
TEST(Case, Ascii_OnlyAsciiLettersFold)
{
    EXPECT_EQ(asciiLower("\xC3\x84"
                         "BC-1"),
              "\xC3\x84"
              "bc-1");
    EXPECT_EQ(asciiUpper("stra\xC3\x9F"
                         "e"),
              "STRA\xC3\x9F"
              "E");
    EXPECT_TRUE(asciiEqualsIgnoreCase("Status", "STATUS"));
    EXPECT_FALSE(asciiEqualsIgnoreCase("\xC3\xA4", "\xC3\x84"));
    EXPECT_FALSE(asciiEqualsIgnoreCase("abc", "abcd"));
}

TEST(Case, FindIgnoringCase_Table_GivesByteOffsetOrNpos)
{
    // Results are byte offsets into text, not character counts: in the fourth row the two-byte
    // letter plus a space puts GOLD at 3.
    constexpr auto npos = std::string_view::npos;
    const struct {
        std::string text;
        std::string needle;
        std::size_t from;
        std::size_t expected;
    } cases[] = {
        {"Gold Coins", "coins", 0, 5},
        {"\xC3\x84\xC3\x96 gold", "\xC3\xA4\xC3\xB6", 0, 0},
        {"gold GOLD", "gold", 1, 5},
        {"\xC3\xA9 GOLD", "gold", 0, 3},
        {"\xE2\x84\xAA"
         "elvin",
         "kelvin", 0, 0}, // Kelvin sign folds to k
        {"stra\xC3\x9F"
         "e",
         "SS", 0, npos}, // simple folding: no expansion
        {"abc", "", 1, 1},
        {"abc", "a", 4, npos},
        {"", "a", 0, npos},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text + " / " + c.needle);
        // The rows also show that `from` skips earlier matches ("gold GOLD" from 1 gives 5), an
        // empty needle returns `from` itself, and `from` past the end returns npos.
        EXPECT_EQ(findIgnoringCase(c.text, c.needle, c.from), c.expected);
    }
    EXPECT_TRUE(containsIgnoringCase("Acme NUMISMATICS", "numismatic"));
    EXPECT_FALSE(containsIgnoringCase("Acme", "acne"));
}

TEST(Case, ReplaceAllIgnoringCase_Matches_ReplacedLeftToRightOnce)
{
    // Matches are found left to right without overlap: "aaaa" with "aa" matches at 0 and 2, giving
    // "aa". Inserted text is not searched again, so "golden gold" is produced only once.
    EXPECT_EQ(replaceAllIgnoringCase("Coinsmith coin COIN", "coin", "C"), "Csmith C C");
    EXPECT_EQ(replaceAllIgnoringCase("aaaa", "aa", "a"), "aa");
    EXPECT_EQ(replaceAllIgnoringCase("gold", "gold", "golden gold"), "golden gold");
    EXPECT_EQ(replaceAllIgnoringCase("\xE2\x84\xAA"
                                     "elvin",
                                     "k", "K"),
              "Kelvin");
    // An empty needle leaves the text unchanged and does not loop.
    EXPECT_EQ(replaceAllIgnoringCase("abc", "", "x"), "abc");
    // Plain ASCII text with a needle that folds into ASCII (long s folds to s).
    EXPECT_EQ(replaceAllIgnoringCase("Stamps", "\xC5\xBF", "x"), "xtampx");
}

} // namespace
} // namespace postwick::text
