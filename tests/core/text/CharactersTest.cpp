/*
 * Tests grapheme-cluster counting and slicing, line splitting on a shared set of line-break code
 * points, Unicode character classes, and UTF-8 decoding, encoding and validation. Each cluster row
 * is checked against four functions at once, so characterCount, characterPrefix,
 * characterSuffixFrom and characters().size() must agree with each other.
 */
#include "core/text/Characters.h"

#include <gtest/gtest.h>

namespace postwick::text {
namespace {

// One cluster-table row: name labels the trace, count is the expected number of clusters, and
// prefix and suffix are the text split after n clusters. In every row, prefix followed by suffix
// gives back the full text.
struct ClusterCase {
    const char* name;
    std::string text;
    std::size_t count;
    // n counts clusters, not bytes or code points.
    std::size_t n;
    std::string prefix;
    std::string suffix;
};

// A combining mark stays with its base, a ZWJ sequence is one cluster, flags pair their regional
// indicators, and CR LF is one cluster. An n past the end gives the whole text and an empty
// suffix, and n zero gives an empty prefix.
TEST(Characters, CountPrefixSuffix_HardClusters_NeverSplitACluster)
{
    const std::string acute = "e\xCC\x81";                                                // e + U+0301
    const std::string family = "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D" // man ZWJ woman ZWJ
                               "\xF0\x9F\x91\xA7";                                        // girl
    const std::string germany = "\xF0\x9F\x87\xA9\xF0\x9F\x87\xAA";                       // regional D, E
    const std::string france = "\xF0\x9F\x87\xAB\xF0\x9F\x87\xB7";                        // regional F, R
    const std::string tokyo = "\xE6\x9D\xB1\xE4\xBA\xAC";                                 // two CJK ideographs
    const ClusterCase cases[] = {
        {"empty", "", 0, 3, "", ""},
        {"ascii", "abc", 3, 2, "ab", "c"},
        {"combining accent", acute + "te", 3, 1, acute, "te"},
        {"zwj family", family + "x", 2, 1, family, "x"},
        {"flags", germany + france, 2, 1, germany, france},
        {"cjk", tokyo + "\xE9\x83\xBD", 3, 2, tokyo, "\xE9\x83\xBD"},
        {"crlf is one", "a\r\nb", 3, 2, "a\r\n", "b"},
        {"n past the end", "ab", 2, 5, "ab", ""},
        {"n zero", acute, 1, 0, "", acute},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(characterCount(c.text), c.count);
        EXPECT_EQ(characterPrefix(c.text, c.n), c.prefix);
        EXPECT_EQ(characterSuffixFrom(c.text, c.n), c.suffix);
        EXPECT_EQ(characters(c.text).size(), c.count);
    }
    // characters returns each cluster as its own string, in text order.
    EXPECT_EQ(characters(acute + family + germany), (std::vector<std::string>{acute, family, germany}));
}

TEST(Characters, SplitLines_EveryLineBreak_SplitsWithCrLfOnce)
{
    // An empty text still gives one empty line, a trailing break gives a trailing empty line, and
    // "\r\r\n" gives three empty lines: one before the lone CR, one between it and the CR LF,
    // which counts once, and one after it.
    const struct {
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"", {""}},
        {"a", {"a"}},
        {"a\r\nb\rc\nd\ve\ff", {"a", "b", "c", "d", "e", "f"}},
        {"a\xC2\x85"
         "b\xE2\x80\xA8"
         "c\xE2\x80\xA9"
         "d",
         {"a", "b", "c", "d"}},
        {"a\n\nb\n", {"a", "", "b", ""}},
        {"\r\r\n", {"", "", ""}},
        {"a\tb\xE2\x80\xA7"
         "c",
         {"a\tb\xE2\x80\xA7"
          "c"}}, // TAB and U+2027 are no breaks
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(splitLines(c.text), c.lines);
    }
    // Each break, with CR LF counted as one, becomes one replacement, so the two LFs between c and
    // d give two spaces.
    EXPECT_EQ(replaceLineBreaks("a\r\nb\xE2\x80\xA8"
                                "c\n\nd",
                                " "),
              "a b c  d");
}

TEST(Characters, IsLineBreak_SharedDefinition_MatchesExactly)
{
    // The line-break set is exactly these seven code points, and each neighbour on either side is
    // rejected.
    for (char32_t c : {0x0A, 0x0B, 0x0C, 0x0D, 0x85, 0x2028, 0x2029}) {
        EXPECT_TRUE(isLineBreak(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {0x09, 0x0E, 0x20, 0x84, 0x2027, 0x202A}) {
        EXPECT_FALSE(isLineBreak(c)) << static_cast<unsigned>(c);
    }
}

TEST(Characters, Classes_UnicodeCategories_AreRecognised)
{
    // Tab and the Unicode space separators count as whitespace, but line breaks, the zero-width
    // space, NUL and the other controls do not, even though \v and \f act as spacing.
    for (char32_t c : {U' ', U'\t', U'\u00A0', U'\u3000', U'\u2009'}) {
        EXPECT_TRUE(isWhitespace(c)) << static_cast<unsigned>(c);
    }
    // Controls are no space separators, even those that look like space.
    for (char32_t c : {U'\n', U'\u2028', U'\u200B', U'x', U'\0', U'\v', U'\f', U'\x1F', U'\x7F', U'\x85'}) {
        EXPECT_FALSE(isWhitespace(c)) << static_cast<unsigned>(c);
    }
    // Numbers beyond ASCII digits, including a non-Latin digit and a fraction, count as
    // letter-or-digit, but a combining mark does not.
    for (char32_t c : {U'a', U'\u00E9', U'\u6771', U'5', U'\u0663', U'\u00BD'}) {
        EXPECT_TRUE(isLetterOrDigit(c)) << static_cast<unsigned>(c);
    }
    for (char32_t c : {U'-', U' ', U'\'', U'\u0301'}) {
        EXPECT_FALSE(isLetterOrDigit(c)) << static_cast<unsigned>(c);
    }
    EXPECT_TRUE(isNumber(U'\u00BD'));
    EXPECT_FALSE(isNumber(U'a'));
    for (char32_t c : {U',', U'.', U'(', U'\u00AB', U'-'}) {
        EXPECT_TRUE(isPunctuation(c)) << static_cast<unsigned>(c);
    }
    // A currency sign is a symbol, not punctuation.
    EXPECT_FALSE(isPunctuation(U'$'));
}

TEST(Characters, Utf8_ValidAndIllFormed_DecodeAndCheck)
{
    EXPECT_EQ(toUtf32("a\xC3\xA9\xF0\x9F\x87\xA9"), (std::u32string{U'a', U'\u00E9', U'\U0001F1E9'}));
    EXPECT_EQ(toUtf8(U"a\u00E9\U0001F1E9"), "a\xC3\xA9\xF0\x9F\x87\xA9");
    // An ill-formed byte decodes to U+FFFD, and decoding picks up again at the next byte, so b is
    // kept.
    EXPECT_EQ(toUtf32("a\xFF"
                      "b"),
              (std::u32string{U'a', 0xFFFD, U'b'}));
    // A surrogate and a value above U+10FFFF each encode as U+FFFD's three bytes, not as raw
    // bytes.
    EXPECT_EQ(toUtf8(std::u32string{0xD800, 0x110000}), "\xEF\xBF\xBD\xEF\xBF\xBD");

    const struct {
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"abc", true},
        {std::string("a\0b", 3), true},
        {"\xC3\xA9", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xC3", false},             // truncated
        {"\xED\xA0\x80", false},     // surrogate
        {"\xC0\xAF", false},         // overlong
        {"\xF4\x90\x80\x80", false}, // past U+10FFFF
        {"\x80", false},             // stray continuation
    };
    for (const auto& c : cases) {
        // PrintToString escapes the bytes, so a failing case stays readable in the output.
        EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
    }
}

} // namespace
} // namespace postwick::text
