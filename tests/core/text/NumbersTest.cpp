/*
 * Tests number reading and writing while the process uses a German locale with a decimal comma.
 * parseDouble accepts only strict decimal-point text with a finite result. parseCDouble reads what
 * strtod reads but requires the whole text to be consumed. parseInteger requires the whole text to
 * be a signed 64-bit value. The formatting functions must print a decimal point whatever the C
 * locale says, and toInteger refuses values outside the int64 range. A suite-level fixture
 * switches the C locale on before these tests and back to "C" afterwards.
 */
#include "core/text/Numbers.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

#include <gtest/gtest.h>

namespace postwick::text {
namespace {

constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The process runs under LC_ALL=de_DE.UTF-8, as a Qt application adopts it.
class Numbers : public testing::Test {
protected:
    // An empty name makes the C library take its locale from the environment. Restoring "C" on
    // teardown keeps the German settings from reaching later suites.
    static void SetUpTestSuite() { std::setlocale(LC_ALL, ""); }
    static void TearDownTestSuite() { std::setlocale(LC_ALL, "C"); }
};

TEST_F(Numbers, CLibrary_GermanLocale_UsesDecimalComma)
{
    // Confirms that the environment really gives a decimal comma, so the later checks for a
    // decimal point test something. The test stops here if it does not.
    ASSERT_STREQ(std::localeconv()->decimal_point, ",");
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%.2f", 1.5);
    EXPECT_STREQ(buffer, "1,50");
}

TEST_F(Numbers, ParseDouble_Table_DecimalPointOnlyAndFinite)
{
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"1.5", 1.5},  {"-2", -2.0}, {"+3.25", 3.25}, {"1e3", 1000.0}, {".5", 0.5},   {"1,5", {}},
        {" 1", {}},    {"1 ", {}},   {"", {}},        {"nan", {}},     {"inf", {}},   {"-inf", {}},
        {"1e999", {}}, {"0x10", {}}, {"$5", {}},      {"+-1", {}},     {"1.2.3", {}}, {"12 lb", {}},
    };
    // Spaces, a comma, hexadecimal, signs in sequence, trailing text, and non-finite or
    // overflowing values such as 1e999 are all refused.
    for (const auto& c : cases) {
        EXPECT_EQ(parseDouble(c.text), c.expected) << c.text;
    }
}

TEST_F(Numbers, ParseCDouble_Table_ReadsAsStrtodWholeText)
{
    const struct {
        const char* text;
        std::optional<double> expected;
    } cases[] = {
        {"1.5", 1.5}, {"1e1", 10.0}, {"0x10", 16.0}, {"-inf", -inf}, {"1e999", inf}, {"+2", 2.0},
        {"1,5", {}},  {"2 lb", {}},  {"1e", {}},     {"", {}},       {"$3", {}},
    };
    // Hexadecimal, infinities and overflow to infinity are accepted as strtod gives them. "1e" is
    // refused because strtod would read only its "1".
    for (const auto& c : cases) {
        EXPECT_EQ(parseCDouble(c.text), c.expected) << c.text;
    }
    const auto notANumber = parseCDouble("nan");
    ASSERT_TRUE(notANumber);
    EXPECT_TRUE(std::isnan(*notANumber));
    // The three-byte string "1", NUL, "2" is refused: strtod stops at the NUL, so the last byte
    // would be left unread.
    EXPECT_FALSE(parseCDouble(std::string("1\0"
                                          "2",
                                          3)));
}

TEST_F(Numbers, ParseInteger_Table_WholeTextInRange)
{
    const struct {
        const char* text;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {"42", 42},
        {"-7", -7},
        {"+7", 7},
        {"9223372036854775807", std::numeric_limits<std::int64_t>::max()},
        {"9223372036854775808", {}},
        {"1.0", {}},
        {" 1", {}},
        {"", {}},
        {"+", {}},
        {"0x1", {}},
    };
    // 9223372036854775807 is the int64 maximum, and one more is refused rather than wrapped.
    for (const auto& c : cases) {
        EXPECT_EQ(parseInteger(c.text), c.expected) << c.text;
    }
}

TEST_F(Numbers, Format_GermanLocale_StillDecimalPoint)
{
    const struct {
        double value;
        int decimals;
        const char* fixed;
        const char* general;
    } cases[] = {
        {1.5, 2, "1.50", "1.5"},
        {13.0, 2, "13.00", "13"},
        {2.675, 2, "2.67", "2.675"}, // binary value just below 2.675, as printf
        {-0.004, 2, "-0.00", "-0.004"},
        {123456789.0, 1, "123456789.0", "1.23457e+08"},
        {1e-5, 3, "0.000", "1e-05"},
        {0.0001, 4, "0.0001", "0.0001"},
        {1e20, 0, "100000000000000000000", "1e+20"},
        {2.5, -3, "2", "2.5"},
        {nan, 2, "nan", "nan"},
        {-nan, 2, "nan", "nan"},
        {inf, 2, "inf", "inf"},
        {-inf, 1, "-inf", "-inf"},
    };
    // Fixed output follows printf's %.Nf, and a negative count gives no fraction (2.5 gives "2").
    // General output looks like %g with six significant digits, so 123456789 gives 1.23457e+08.
    // Both print "nan" with no sign.
    for (const auto& c : cases) {
        EXPECT_EQ(formatFixed(c.value, c.decimals), c.fixed) << c.value;
        EXPECT_EQ(formatGeneral(c.value), c.general) << c.value;
    }
}

TEST_F(Numbers, ToInteger_OutOfRangeOrNonFinite_GivesNothing)
{
    // The fraction is cut off toward zero: -12.9 gives -12.
    EXPECT_EQ(toInteger(12.9), 12);
    EXPECT_EQ(toInteger(-12.9), -12);
    EXPECT_EQ(toInteger(-9223372036854775808.0), std::numeric_limits<std::int64_t>::min());
    // -2^63 fits in int64, but 2^63 is one above the largest value, so only the negative end is
    // accepted.
    EXPECT_EQ(toInteger(9223372036854775808.0), std::nullopt);
    EXPECT_EQ(toInteger(16.0 * 9223372036854775808.0), std::nullopt);
    EXPECT_EQ(toInteger(nan), std::nullopt);
    EXPECT_EQ(toInteger(inf), std::nullopt);
    EXPECT_EQ(toInteger(-inf), std::nullopt);
}

} // namespace
} // namespace postwick::text
