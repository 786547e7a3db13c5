/*
 * Tests UUID generation and parsing. New UUIDs must be version 4, upper-case and hyphenated, and
 * two in a row must differ. Parsing accepts only the hyphenated 36-character form, in either case,
 * and returns it in upper case.
 */
#include "core/text/Uuid.h"

#include <gtest/gtest.h>

#include "core/text/Regex.h"

namespace postwick::text {
namespace {

TEST(Uuid, NewUuid_Version4_UpperCaseHyphenatedAndDistinct)
{
    // The third group must start with the version digit 4, and the fourth group with a variant
    // digit from 8 to B.
    const Regex form("^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$");
    const std::string a = newUuid();
    const std::string b = newUuid();
    EXPECT_TRUE(form.matches(a)) << a;
    EXPECT_TRUE(form.matches(b)) << b;
    EXPECT_NE(a, b);
}

TEST(Uuid, ParseUuid_Table_CanonicalUpperCaseOrNothing)
{
    const struct {
        const char* text;
        std::optional<std::string> expected;
    } cases[] = {
        {"0f8fad5b-d9cb-469f-a165-70867728950e", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        {"0F8FAD5B-D9CB-469F-A165-70867728950E", "0F8FAD5B-D9CB-469F-A165-70867728950E"},
        {"0f8fad5bd9cb469fa16570867728950e", {}},
        {"0f8fad5b-d9cb-469f-a165-70867728950", {}},
        {"{0f8fad5b-d9cb-469f-a165-70867728950e}", {}},
        {"0g8fad5b-d9cb-469f-a165-70867728950e", {}},
        {"0f8fad5b-d9cb-469f-a165+70867728950e", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        // Text without hyphens, with a short last group, in braces, with a non-hex digit, or with
        // a wrong separator gives nothing.
        EXPECT_EQ(parseUuid(c.text), c.expected) << c.text;
    }
}

} // namespace
} // namespace postwick::text
