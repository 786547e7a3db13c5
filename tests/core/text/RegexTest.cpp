/*
 * Tests the Regex wrapper. It covers capture groups with UTF-8 byte offsets, the way groups that
 * took no part are reported, the case, multiline and dot-all flags, escaping literal text, finding
 * every match, replacement with $n references, and errors thrown for bad patterns or references.
 * Each test builds its patterns inline and checks the Match fields begin, end and groups directly.
 */
#include "core/text/Regex.h"

#include <gtest/gtest.h>

#include "core/Error.h"

namespace postwick::text {
namespace {

TEST(Regex, FirstMatch_Groups_GivesEachGroupAndByteOffsets)
{
    // The lazy first group together with \s* leaves the spaces before the ZIP code out of both
    // groups.
    const Regex zip(R"(^(.*?)\s*(\d{5}(?:-\d{4})?)$)");
    const auto match = zip.firstMatch("Springfield IL 62704-1234");
    ASSERT_TRUE(match);
    EXPECT_EQ(match->group(1), "Springfield IL");
    EXPECT_EQ(match->group(2), "62704-1234");
    // Four digits cannot satisfy \d{5} before the $ anchor.
    EXPECT_FALSE(zip.firstMatch("Springfield IL 6270"));

    // Offsets count UTF-8 bytes; fewer than three digits is no match and the search goes on.
    const auto length = Regex(R"(\^LL(\d{3,5}))").firstMatch("\xC3\xA9^LL12^LL1300^FS");
    ASSERT_TRUE(length);
    EXPECT_EQ(length->group(1), "1300");
    // "é" is two bytes, and "^LL12" adds five more, so "^LL1300" starts at byte 7 and ends at byte
    // 14.
    EXPECT_EQ(length->begin, 7U);
    EXPECT_EQ(length->end, 14U);
}

TEST(Regex, FirstMatch_UnmatchedGroup_IsNothing)
{
    // Only group 2 takes part, so groups[1] is empty. group() gives "" both for it and for index
    // 7, which is past the last group.
    const auto match = Regex("(a)|(b)").firstMatch("xb");
    ASSERT_TRUE(match);
    ASSERT_EQ(match->groups.size(), 3U);
    EXPECT_FALSE(match->groups[1]);
    EXPECT_EQ(match->group(1), "");
    EXPECT_EQ(match->group(2), "b");
    EXPECT_EQ(match->group(7), "");
}

TEST(Regex, Flags_LookAheadCaseAndLines_Apply)
{
    // The lookahead checks for " oz" without including it in the match.
    EXPECT_EQ(Regex(R"(\d+(?= oz))").firstMatch("12 lb 4 oz")->group(0), "4");

    const Regex shortLink(Regex::escaped("qln.to") + R"(/i(\d+))", Regex::CaseInsensitive);
    const auto link = shortLink.firstMatch("see HTTPS://QLN.TO/I12345 now");
    ASSERT_TRUE(link);
    EXPECT_EQ(link->group(1), "12345");
    // escaped makes the "." literal, so "qlnXto" does not match.
    EXPECT_FALSE(shortLink.matches("qlnXto/i123"));
    EXPECT_FALSE(Regex("qln").matches("QLN"));

    EXPECT_TRUE(Regex("sign-?out|log ?out", Regex::CaseInsensitive).matches("Please LOG OUT"));
    EXPECT_TRUE(Regex("^b", Regex::Multiline).matches("a\nb"));
    EXPECT_FALSE(Regex("^b").matches("a\nb"));
    EXPECT_TRUE(Regex("a.b", Regex::DotAll).matches("a\nb"));
}

TEST(Regex, AllMatchesAndReplaceAll_EveryMatch_InOrder)
{
    const auto numbers = Regex(R"(\d+)").allMatches("a1b22c333");
    ASSERT_EQ(numbers.size(), 3U);
    EXPECT_EQ(numbers[2].group(0), "333");
    // "x*" matches the empty string at offsets 0, 1 and 2, and each empty match moves the search
    // on by one.
    EXPECT_EQ(Regex("x*").allMatches("ab").size(), 3U); // empty matches advance

    EXPECT_EQ(Regex(R"((\w+)@(\w+))").replaceAll("a@b, c@d", "$2@$1"), "b@a, d@c");
    EXPECT_EQ(Regex(R"(\^LL\d{3,5})").replaceAll("^XA^LL1300^FS^LL2000^XZ", "^LL1218"), "^XA^LL1218^FS^LL1218^XZ");
    // "\\$" in the replacement gives a literal dollar sign. The two-byte "ö" before the match is
    // kept whole.
    EXPECT_EQ(Regex("o").replaceAll("f\xC3\xB6o", "\\$"), "f\xC3\xB6$");
    EXPECT_EQ(Regex("z").replaceAll("abc", "y"), "abc");
}

TEST(Regex, Errors_BadPatternOrReference_Throw)
{
    EXPECT_THROW(Regex("(unclosed"), Error);
    // The pattern has only one group, so $2 has nothing to refer to.
    EXPECT_THROW((void)Regex("(a)").replaceAll("a", "$2"), Error);
}

} // namespace
} // namespace postwick::text
