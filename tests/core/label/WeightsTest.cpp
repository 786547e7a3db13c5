/*
 * Tests how typed pound and ounce texts become a total in pounds, how a total is shown, and how an
 * ounce reading is split back into pound and ounce field texts. Both tests are table-driven, and
 * the tables fix the edge cases: partly numeric text, surrounding spaces, exponent and hexadecimal
 * notation, negatives, huge values, infinity and NaN.
 */
#include "core/label/Weights.h"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace postwick::label;

// Each text must parse as a whole number to count: a leading or trailing space or a unit word
// gives 0, while exponent and hexadecimal float forms are accepted ("0x1p3" is 8). Whole pounds
// are split off with the rest in ounces (2.25 lb shows as "2 lb 4.0 oz"); 1e300 and infinity are
// shown in pounds alone.
TEST(WeightsTest, TotalAndDisplay_FromTypedTexts)
{
    struct Case {
        std::string pounds;
        std::string ounces;
        double total;
        std::string display;
    };
    const std::vector<Case> cases{
        {"1", "8", 1.5, "1 lb 8.0 oz"},  {"", "12", 0.75, "12.0 oz"},       {"abc", "", 0, "0.0 oz"},
        {"1 ", "", 0, "0.0 oz"},         {" 1", "", 0, "0.0 oz"},           {"2 lb", "", 0, "0.0 oz"},
        {"1e1", "", 10, "10 lb 0.0 oz"}, {"0x1p3", "", 8, "8 lb 0.0 oz"},   {"2.25", "", 2.25, "2 lb 4.0 oz"},
        {"-1.5", "", -1.5, "-8.0 oz"},   {"1e300", "", 1e300, "1e+300 lb"}, {"inf", "", INFINITY, "inf lb"},
    };
    for (const Case& c : cases) {
        const double total = totalPounds(c.pounds, c.ounces);
        EXPECT_EQ(total, c.total) << c.pounds << " + " << c.ounces;
        EXPECT_EQ(weightDisplay(total), c.display) << c.pounds << " + " << c.ounces;
    }
    // NaN never compares equal, so it is checked with std::isnan rather than in the table.
    const double notANumber = totalPounds("nan", "");
    EXPECT_TRUE(std::isnan(notANumber));
    EXPECT_EQ(weightDisplay(notANumber), "nan lb");
}

// 37.6 oz splits into 2 whole pounds and 5.6 oz, with the ounces always given to one decimal;
// infinite, NaN and huge readings yield no fields at all.
TEST(WeightsTest, WeightFieldsFromOunces_WholePoundsAndTenthsOrNothing)
{
    struct Case {
        double ounces;
        std::optional<std::pair<std::string, std::string>> fields;
    };
    const std::vector<Case> cases{
        {37.6, std::pair{"2", "5.6"}}, {12, std::pair{"0", "12.0"}}, {16, std::pair{"1", "0.0"}},
        {INFINITY, std::nullopt},      {NAN, std::nullopt},          {1e300, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto fields = weightFieldsFromOunces(c.ounces);
        ASSERT_EQ(fields.has_value(), c.fields.has_value()) << c.ounces;
        if (fields) {
            EXPECT_EQ(fields->pounds, c.fields->first);
            EXPECT_EQ(fields->ounces, c.fields->second);
        }
    }
}
