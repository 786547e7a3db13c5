/*
 * Tests trimmed, which removes characters of a chosen set from both ends of UTF-8 text and leaves
 * the inside alone.
 */
#include "core/text/Trim.h"

#include <gtest/gtest.h>

namespace postwick::text {
namespace {

TEST(Trim, Trimmed_EachSet_RemovesOnlyItsCharactersAtTheEnds)
{
    const struct {
        std::string text;
        TrimSet set;
        std::string expected;
    } cases[] = {
        {" \t a  b \t\xC2\xA0", TrimSet::Whitespace, "a  b"},
        {"\n a \n", TrimSet::Whitespace, "\n a \n"},
        {"\xE3\x80\x80\r\n a\xE2\x80\xA8\x0B", TrimSet::WhitespaceAndNewlines, "a"},
        {" \t\n", TrimSet::WhitespaceAndNewlines, ""},
        {"\xC2\xA0 a \t", TrimSet::BlanksAndTabs, "\xC2\xA0 a"},
        {" a\n", TrimSet::BlanksAndTabs, "a\n"},
        {"\xC2\xAB(word),\xC2\xBB", TrimSet::Punctuation, "word"},
        {"$5.", TrimSet::Punctuation, "$5"},
        {"\xFF a ", TrimSet::Whitespace, "\xFF a"}, // ill-formed bytes stay
        {"", TrimSet::Whitespace, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Whitespace includes the no-break space but stops at a newline. BlanksAndTabs removes
        // only spaces and tabs. Punctuation removes brackets, commas and periods but not "$". An
        // ill-formed byte stops trimming from its end.
        EXPECT_EQ(trimmed(c.text, c.set), c.expected);
    }
}

TEST(Trim, Trimmed_ExplicitSet_TrimsOnlyThoseCharacters)
{
    // The explicit set is given as UTF-32 characters. Here a tab is not in the set, so nothing is
    // trimmed in the second case.
    EXPECT_EQ(trimmed(" ,a, b,, ", U" ,"), "a, b");
    EXPECT_EQ(trimmed("\t, a ,\t", U" ,"), "\t, a ,\t");
    EXPECT_EQ(trimmed(",,,", U","), "");
}

} // namespace
} // namespace postwick::text
