/*
 * Checks how ScaleTracker turns HID scale reports into a stable flag and a weight in ounces, and
 * how weightText and scaleDisplayText write that weight. Each report case starts from the same
 * baseline reading, so a report that is ignored or that leaves the weight alone shows up as the
 * baseline 12 oz. The text cases check rounding to tenths, the split into pounds and ounces, the
 * switch to exponent notation, and what shows when there is no reading.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/scale/ScaleTracker.h"
#include "core/scale/WeightText.h"

namespace postwick::scale {
namespace {

constexpr double gramsPerOunce = 28.349523125;

// One report and the state it must leave: stability, ounces, and the text shown while connected.
struct ReportCase {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool stable;
    double ounces;
    const char* display;
};

// Each report follows a stable 12 oz reading, so a report that leaves the weight (or is
// ignored) shows 12.0 oz.
TEST(ScaleReadingTest, Report_AfterStableTwelveOunces_SetsStableOuncesAndDisplay)
{
    // A case can keep the weight at 12 while changing stability. "in motion" and the five-byte
    // report starting with 3 leave 12 oz but clear the stable flag. "under zero" sets 0 and is not
    // stable.
    const std::vector<ReportCase> cases = {
        {"ounces with report ID", {3, 4, 11, 255, 44, 1}, true, 30, "1 lb 14.0 oz"},
        {"grams", {3, 4, 2, 0, 232, 3}, true, 1000 / gramsPerOunce, "2 lb 3.3 oz"},
        {"kilograms", {3, 4, 3, 253, 232, 3}, true, 1000 / gramsPerOunce, "2 lb 3.3 oz"},
        {"pounds", {3, 4, 12, 254, 250, 0}, true, 40, "2 lb 8.0 oz"},
        {"at zero in grams", {3, 2, 2, 0, 100, 0}, true, 0, "0.0 oz"},
        {"at zero in ounces", {3, 2, 11, 0, 100, 0}, true, 0, "0.0 oz"},
        {"at zero in pounds", {3, 2, 12, 0, 100, 0}, true, 0, "0.0 oz"},
        {"in motion", {3, 3, 11, 0, 50, 0}, false, 12, "12.0 oz"},
        {"under zero", {3, 5, 11, 0, 5, 0}, false, 0, "0.0 oz"},
        {"stable in milligrams", {3, 4, 1, 0, 50, 0}, true, 12, "12.0 oz"},
        {"five bytes, no report ID", {4, 11, 0, 16, 0}, true, 16, "1 lb 0.0 oz"},
        {"five bytes starting with 3 are a status", {3, 11, 0, 16, 0}, false, 12, "12.0 oz"},
        {"six bytes starting with 4", {4, 11, 0, 20, 0, 9}, true, 20, "1 lb 4.0 oz"},
        {"four bytes are ignored", {5, 11, 0, 20}, true, 12, "12.0 oz"},
        {"absurd exponent", {3, 4, 11, 127, 255, 255}, true, 6.5535e131, "6.5535e+131 oz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScaleTracker tracker;
        tracker.attach("/dev/hidraw0", "Scale");
        // The baseline goes to the attached path, so each case starts from the stable 12 oz state.
        tracker.report("/dev/hidraw0", std::vector<std::uint8_t>{4, 11, 0, 12, 0});
        tracker.report("/dev/hidraw0", c.bytes);
        EXPECT_EQ(tracker.state().stable, c.stable);
        ASSERT_TRUE(tracker.state().ounces.has_value());
        EXPECT_DOUBLE_EQ(*tracker.state().ounces, c.ounces);
        // Shown while connected. Worked: 30 oz is 16 + 14, so "1 lb 14.0 oz"; 40 oz is 32 + 8, so
        // "2 lb 8.0 oz".
        EXPECT_EQ(scaleDisplayText(tracker.state().ounces, true), c.display);
    }
}

TEST(ScaleReadingTest, WeightText_RoundsToTenthsBeforeSplittingPounds)
{
    // Rounding comes first: 15.96 becomes 16.0 and so a whole pound, while 15.94 becomes 15.9 and
    // stays in ounces. 1.4e20 / 16 = 8.75e18 pounds fits under 2^63 ≈ 9.22e18, but 1.5e20 / 16 =
    // 9.375e18 does not, so it falls back to ounces in exponent notation.
    const std::vector<std::pair<double, std::string>> cases = {
        {15.96, "1 lb 0.0 oz"},
        {31.99, "2 lb 0.0 oz"},
        {15.94, "15.9 oz"},
        {0.04, "0.0 oz"},
        {16.05, "1 lb 0.1 oz"},
        // The largest pound counts that fit a signed 64-bit integer, and past them.
        {1.4e20, "8750000000000000000 lb 0.0 oz"},
        {1.5e20, "1.5e+20 oz"},
    };
    for (const auto& [ounces, text] : cases) {
        EXPECT_EQ(weightText(ounces), text) << ounces;
    }
}

TEST(ScaleReadingTest, DisplayText_WithoutReading_DependsOnConnection)
{
    // Without a reading, a connected scale shows a dash and no connection shows "No scale"; a
    // reading is shown even when not connected.
    EXPECT_EQ(scaleDisplayText(std::nullopt, true), "—");
    EXPECT_EQ(scaleDisplayText(std::nullopt, false), "No scale");
    EXPECT_EQ(scaleDisplayText(0.0, false), "0.0 oz");
}

} // namespace
} // namespace postwick::scale
