/*
 * Checks that company names are shortened before use: listed store names become their initials in
 * any case, and then hot words become their upper-case initial wherever they occur, even inside a
 * longer word. Every case goes through one wrapper with a fixed store table. The last test guards
 * the running time on a long input.
 */
#include "core/shipping/CompanySanitizer.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

using postwick::platform::StoreNameConversion;
using postwick::shipping::CompanySanitizer;

namespace {

// northmint contains the hot word mint, so whether stores are converted before words are shortened
// shows in the output.
const std::vector<StoreNameConversion> stores{
    {"northmint", "NM"},
    {"coinharbor", "CH"},
};

std::string sanitize(std::string_view company)
{
    return CompanySanitizer::sanitize(company, stores);
}

} // namespace

TEST(CompanySanitizerTest, Sanitize_ShortensHotWordsToTheirInitial)
{
    // Matching ignores case and needs no word boundary, so "Goldfield" gives "Gfield", and
    // "Coinsmith" gives "Cmith" because "Coins" is taken whole. Outer blanks and tabs are trimmed
    // while inner double blanks stay, and all-blank input becomes empty.
    const std::pair<std::string, std::string> cases[] = {
        {"Gold Coins Inc.", "G C Inc."},
        {"Rare Coin Galleries", "R C Galleries"},
        {"Acme Numismatics, LLC", "Acme N, LLC"},
        {"United States Mint", "United S M"},
        {"ACME Trading", "ACME Trading"},
        {"", ""},
        {"   ", ""},
        {"GOLD", "G"},
        {"Gold", "G"},
        {"gold", "G"},
        {"gold's", "G's"},
        {"Coins, Ltd", "C, Ltd"},
        {"Gold&Silver", "G&S"},
        {"(Gold)", "(G)"},
        {"Goldfield Traders", "Gfield Traders"},
        {"Coinsmith", "Cmith"},
        {"Silver-Gold/Bullion:Notes;Stamps.", "S-G/B:N;S."},
        {"  Acme  Trading\t", "Acme  Trading"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(sanitize(input), expected) << input;
    }
}

TEST(CompanySanitizerTest, Sanitize_StoreNamesBecomeInitialsInAnyCaseBeforeWords)
{
    // "NorthMint" still matches the store northmint, and each occurrence is replaced, not just the
    // first.
    const std::pair<std::string, std::string> cases[] = {
        {"northmint", "NM"},
        {"NorthMint LLC", "NM LLC"},
        {"Sold via COINHARBOR", "Sold via CH"},
        {"coinharbor coinharbor", "CH CH"},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_EQ(sanitize(input), expected) << input;
    }
    // Without the conversions the hot words inside the store name are shortened instead.
    EXPECT_EQ(CompanySanitizer::sanitize("northmint", {}), "northM");
}

// A long name full of matches costs linear time: one case folding per pass, not one per match
// (100 KB took seconds, on every rating request).
TEST(CompanySanitizerTest, Sanitize_LongNameOfMatches_EveryOneReplaced)
{
    std::string company;
    std::string expected;
    // Each "Goldcoinharbor " becomes "GCH ": the store coinharbor turns into CH, and Gold is
    // shortened to G.
    for (int i = 0; i < 10'000; ++i) {
        company += "Goldcoinharbor ";
        expected += "GCH ";
    }
    // The sanitizer trims, so the last blank of the input is gone from the result.
    expected.pop_back();
    EXPECT_EQ(sanitize(company), expected);
}
