/*
 * Tests the date helpers: conversion between time points and Unix or reference seconds, strict ISO
 * 8601 reading and UTC writing, local-day arithmetic across clock changes, and pattern-based
 * formatting and parsing. The tests assume the process runs with TZ=America/New_York and a German
 * current locale, so every expected local time is Eastern time. The utc helper turns ISO text into
 * the instants that most expectations are written in. The fast US short-form reader is checked
 * against the general pattern parser over one shared table, so the two must agree on every input.
 */
#include "core/text/Dates.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace postwick::text {
namespace {

using namespace std::chrono_literals;

// Records a non-fatal failure naming the text when it does not parse, then returns the epoch so
// the calling test still runs to its other checks.
TimePoint utc(const char* iso)
{
    const auto t = parseIso8601(iso);
    EXPECT_TRUE(t) << iso;
    return t.value_or(TimePoint{});
}

TEST(Dates, Seconds_UnixAndReference_RoundTripAndClamp)
{
    const TimePoint t = utc("2024-03-07T15:04:05Z");
    // 1709823845 Unix seconds is the instant written above, so both directions of the conversion
    // must agree exactly.
    EXPECT_EQ(toUnixSeconds(t), 1709823845.0);
    EXPECT_EQ(fromUnixSeconds(1709823845.0), t);
    EXPECT_EQ(fromReferenceSeconds(0), utc("2001-01-01T00:00:00Z"));
    // Reference seconds count from 2001-01-01, which is 978307200 Unix seconds, so they differ
    // from Unix seconds by that constant.
    EXPECT_EQ(toReferenceSeconds(t), 1709823845.0 - 978307200.0);
    // Fractions of a second survive conversion, negative ones included: -0.5 s becomes 500 ms
    // before the epoch.
    EXPECT_EQ(fromUnixSeconds(-0.5), TimePoint{} - 500ms);

    // Values outside the range clamp to the ends of TimePoint. NaN gives the Unix epoch, even
    // through the reference-seconds function, whose own zero is 2001.
    EXPECT_EQ(fromUnixSeconds(1e300), TimePoint::max());
    EXPECT_EQ(fromUnixSeconds(-std::numeric_limits<double>::infinity()), TimePoint::min());
    EXPECT_EQ(fromReferenceSeconds(std::numeric_limits<double>::quiet_NaN()), TimePoint{});
}

TEST(Dates, ParseIso8601_Table_AcceptsDateTimesWithZoneOnly)
{
    // The same instant as in the previous test: 2024-03-07T15:04:05Z.
    const TimePoint base = TimePoint{} + 1709823845s;
    const struct {
        const char* text;
        std::optional<TimePoint> expected;
    } cases[] = {
        {"2024-03-07T15:04:05Z", base},
        {"2024-03-07T15:04:05.123456Z", base + 123456us},
        {"2024-03-07T15:04:05.5+00:00", base + 500ms},
        {"2024-03-07T17:04:05+02:00", base},
        {"2024-03-07T10:04:05-05:00", base},
        {"2024-03-07", {}},
        {"2024-03-07T15:04:05", {}},
        {"2024-03-07 15:04:05Z", {}},
        {"2024-03-07T15:04:05.Z", {}},
        {"2024-03-07T15:04:05+0200", {}},
        {"2024-03-07T15:04:05Zjunk", {}},
        {"2024-02-30T00:00:00Z", {}},
        {"2024-03-07T24:00:00Z", {}},
        {"9999-12-31T23:59:59Z", {}}, // beyond what a time point holds
        {"garbage", {}},
        {"", {}},
    };
    // Offsets shift the result to UTC, so 17:04:05+02:00 and 10:04:05-05:00 both equal base.
    // Fractions are kept down to microseconds. A value must have a date, a time and a zone with a
    // colon, and nothing may follow it.
    for (const auto& c : cases) {
        EXPECT_EQ(parseIso8601(c.text), c.expected) << c.text;
    }
}

TEST(Dates, FormatIso8601_UtcWholeSeconds)
{
    // The fraction is dropped, not rounded: 15:04:05.999Z prints as 15:04:05Z.
    EXPECT_EQ(formatIso8601(utc("2024-03-07T10:04:05.999-05:00")), "2024-03-07T15:04:05Z");
    // Whole seconds are taken toward the earlier second, so 1 ms before the epoch falls in 1969,
    // not at 00:00:00.
    EXPECT_EQ(formatIso8601(TimePoint{} - 1ms), "1969-12-31T23:59:59Z");
    EXPECT_EQ(formatIso8601(utc("2028-02-29T23:59:59+00:00")), "2028-02-29T23:59:59Z");
}

// TZ=America/New_York: 2026-03-08 has 23 hours, 2026-11-01 has 25.
TEST(Dates, LocalDays_AcrossDaylightSavingChanges_FollowTheWallClock)
{
    const struct {
        const char* instant;
        const char* startOfDay;
        const char* nextDay;
    } cases[] = {
        {"2026-03-08T15:00:00Z", "2026-03-08T05:00:00Z", "2026-03-09T15:00:00Z"},
        {"2026-03-07T17:00:00Z", "2026-03-07T05:00:00Z", "2026-03-08T16:00:00Z"},
        {"2026-11-01T15:00:00Z", "2026-11-01T04:00:00Z", "2026-11-02T15:00:00Z"},
        {"2026-10-31T16:00:00Z", "2026-10-31T04:00:00Z", "2026-11-01T17:00:00Z"},
        {"2026-03-08T04:59:59Z", "2026-03-07T05:00:00Z", "2026-03-09T03:59:59Z"},
    };
    // In each case the next day keeps the local wall-clock time. For example, 2026-03-07T17:00Z is
    // 12:00 EST, and noon EDT on the next day is 16:00Z, only 23 hours later. The last case is
    // 23:59:59 EST on 03-07, so its day starts at 05:00Z on 03-07.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.instant);
        const TimePoint t = utc(c.instant);
        EXPECT_EQ(formatIso8601(startOfLocalDay(t)), c.startOfDay);
        EXPECT_EQ(formatIso8601(addLocalDays(t, 1)), c.nextDay);
        // Going back one day from the next-day instant must give the original instant, so the two
        // directions agree on both sides of each change.
        EXPECT_EQ(formatIso8601(addLocalDays(utc(c.nextDay), -1)), c.instant);
    }
    const TimePoint start = startOfLocalDay(utc("2026-03-08T15:00:00Z"));
    // The spring-forward day starts at local midnight and lasts 23 hours, and the fall-back day
    // lasts 25.
    EXPECT_EQ(addLocalDays(start, 1) - start, 23h);
    const TimePoint fallBack = startOfLocalDay(utc("2026-11-01T15:00:00Z"));
    EXPECT_EQ(addLocalDays(fallBack, 1) - fallBack, 25h);
    // Adding zero days keeps the time point unchanged, down to the nanosecond.
    EXPECT_EQ(addLocalDays(start + 123456ns, 0), start + 123456ns);
}

TEST(Dates, FormatDate_PosixOrCurrentLocale_InLocalTime)
{
    const TimePoint t = utc("2024-03-07T15:04:05Z"); // 10:04:05 EST
    // The default locale gives English names and AM/PM, and the instant is shown as New York wall
    // time.
    EXPECT_EQ(formatDate(t, "MM/dd/yy hh:mm a"), "03/07/24 10:04 AM");
    EXPECT_EQ(formatDate(t, "EEEE M-d-yy"), "Thursday 3-7-24");
    // DateLocale::Current follows the process locale, which is German here.
    EXPECT_EQ(formatDate(t, "EEEE", DateLocale::Current), "Donnerstag");
}

TEST(Dates, ParseDate_Table_StrictWholeText)
{
    const struct {
        const char* text;
        const char* pattern;
        bool utc;
        std::optional<TimePoint> expected;
    } cases[] = {
        {"03/07/24 10:04 AM", "MM/dd/yy hh:mm a", false, utc("2024-03-07T15:04:00Z")},
        {"07/04/24 11:30 PM", "MM/dd/yy hh:mm a", false, utc("2024-07-05T03:30:00Z")},
        {"2024-03-07 15:04", "yyyy-MM-dd HH:mm", true, utc("2024-03-07T15:04:00Z")},
        {"13/07/24 10:04 AM", "MM/dd/yy hh:mm a", false, {}},
        {"03/07/24 10:04", "MM/dd/yy hh:mm a", false, {}},
        {"03/07/24 10:04 AMx", "MM/dd/yy hh:mm a", false, {}},
        {"", "MM/dd/yy hh:mm a", false, {}},
        // A year of one to three digits reads literally; such a year, or one past any log, is unreadable.
        {"3/10/2 0:30 A", "MM/dd/yy hh:mm a", false, {}},
        {"03/10/024 02:30 AM", "MM/dd/yy hh:mm a", false, {}},
        {"03/09/2024 02:30 AM", "MM/dd/yy hh:mm a", false, utc("2024-03-09T07:30:00Z")},
        {"03/10/1899 02:30 AM", "MM/dd/yy hh:mm a", false, {}},
        {"1900-01-01 00:00", "yyyy-MM-dd HH:mm", true, utc("1900-01-01T00:00:00Z")},
        {"2199-12-31 23:59", "yyyy-MM-dd HH:mm", true, utc("2199-12-31T23:59:00Z")},
        {"2200-01-01 00:00", "yyyy-MM-dd HH:mm", true, {}},
        {"03/10/99999 02:30 AM", "MM/dd/yy hh:mm a", false, {}},
    };
    // Each text is read in the Posix locale. The utc flag makes the text a UTC time instead of New
    // York time: 10:04 AM EST gives 15:04Z, and 11:30 PM EDT on July 4 gives 03:30Z on July 5.
    // Four-digit years from 1900 to 2199 are accepted.
    for (const auto& c : cases) {
        EXPECT_EQ(parseDate(c.text, c.pattern, DateLocale::Posix, c.utc), c.expected) << c.text;
    }
}

// The direct reading must give exactly what ICU gives, in the form it reads itself and in
// every form it leaves to ICU. TZ=America/New_York: 2024-03-10 skips 02:00-03:00, 2024-11-03
// repeats 01:00-02:00.
TEST(Dates, ParseShortUsDateTime_Table_SameAsParseDate)
{
    std::vector<std::string> texts{
        "03/07/24 10:04 AM",
        "07/04/24 11:30 PM",
        "12/31/99 11:59 PM",
        "01/01/00 12:00 AM",
        "06/15/45 12:00 PM",
        "01/01/70 12:00 AM",
        "02/29/24 08:00 AM",
        "02/29/23 08:00 AM",
        "02/30/24 08:00 AM",
        "04/31/24 08:00 AM",
        "00/10/24 10:00 AM",
        "13/10/24 10:00 AM",
        "03/00/24 10:00 AM",
        "03/32/24 10:00 AM",
        "03/10/24 00:30 AM",
        "03/10/24 13:30 PM",
        "03/10/24 10:60 AM",
        "03/10/24 12:59 AM",
        // The clock changes: the last minute before, the skipped and repeated hours, the first minute after.
        "03/10/24 01:59 AM",
        "03/10/24 02:00 AM",
        "03/10/24 02:30 AM",
        "03/10/24 03:00 AM",
        "11/03/24 12:59 AM",
        "11/03/24 01:00 AM",
        "11/03/24 01:30 AM",
        "11/03/24 01:59 AM",
        "11/03/24 02:00 AM",
        // Other forms ICU reads or refuses.
        "3/7/24 10:04 AM",
        "03/07/2024 10:04 AM",
        "03/07/24 10:04 am",
        "03/07/24 10:04 A",
        "03/07/24 10:04 PM ",
        " 03/07/24 10:04 PM",
        "03/07/24  10:04 PM",
        "03/07/24 10:04",
        "03-07-24 10:04 AM",
        "03/07/24 1:04 PM",
        "0a/07/24 10:04 AM",
        "03/07/24 10:04 XM",
        "03/07/24 10:04 â¯PM",
        "",
        "03/07/24 10:04 AMx",
    };
    // Two-digit years belong to the hundred years from 80 years ago: the years around that turn.
    const int centuryStart = static_cast<int>(
        std::chrono::year_month_day(std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())).year() -
        std::chrono::years(80));
    // The two years on each side of the start of the two-digit century cover the place where
    // two-digit years switch to the other century. The double modulo keeps the value in 0–99, so a
    // start year of 1946 with offset -2 gives 44.
    for (int offset = -2; offset <= 2; ++offset) {
        const int yy = ((centuryStart + offset) % 100 + 100) % 100;
        char year[3];
        // Pads to two digits, so year 5 becomes "05". Three bytes hold the two digits and the
        // terminator.
        std::snprintf(year, sizeof year, "%02d", yy);
        for (const char* monthDay : {"01/01/", "06/30/", "12/31/"}) {
            texts.push_back(std::string(monthDay) + year + " 09:15 AM");
        }
    }
    for (const std::string& text : texts) {
        // Quotes around the text make leading and trailing spaces visible when the two readings
        // differ.
        EXPECT_EQ(parseShortUsDateTime(text), parseDate(text, shortUsDateTimePattern)) << '"' << text << '"';
    }
    // Not a vacuous comparison: readable, unreadable and repeated-hour dates are among them.
    EXPECT_EQ(parseShortUsDateTime("03/07/24 10:04 AM"), utc("2024-03-07T15:04:00Z"));
    // 01:30 on 2024-11-03 occurs twice. Both readers take the later, standard-time one (UTC-5),
    // which is 06:30Z rather than 05:30Z.
    EXPECT_EQ(parseShortUsDateTime("11/03/24 01:30 AM"), utc("2024-11-03T06:30:00Z"));
    EXPECT_EQ(parseShortUsDateTime("07/04/24 11:30 PM"), utc("2024-07-05T03:30:00Z"));
    EXPECT_EQ(parseShortUsDateTime("02/30/24 08:00 AM"), std::nullopt);
}

// The ends of the range and the instants beside them: every conversion stays defined.
TEST(Dates, ExtremeTimePoints_ConvertWithoutOverflow)
{
    // The smallest and largest time points, their neighbours, and the last instant before the
    // epoch.
    for (const TimePoint t :
         {TimePoint::min(), TimePoint::min() + 1ns, TimePoint::max(), TimePoint::max() - 1ns, TimePoint{} - 1ns}) {
        SCOPED_TRACE(t.time_since_epoch().count());
        EXPECT_FALSE(formatDate(t, "MM/dd/yy hh:mm a").empty());
        EXPECT_FALSE(formatIso8601(t).empty());
        (void)startOfLocalDay(t);
        // Adding zero days is the identity even at the ends of the range.
        EXPECT_EQ(addLocalDays(t, 0), t);
        (void)addLocalDays(t, 1);
        (void)addLocalDays(t, -1);
    }
    // Adding days past either end stays at that end.
    EXPECT_EQ(addLocalDays(TimePoint::max(), 1), TimePoint::max());
    EXPECT_EQ(addLocalDays(TimePoint::min(), -1), TimePoint::min());
    // 1 ns before the epoch is 18:59:59.999999999 EST. Milliseconds are cut off, so the text shows
    // .999 and not the next second.
    EXPECT_EQ(formatDate(TimePoint{} - 1ns, "yyyy-MM-dd HH:mm:ss.SSS"), "1969-12-31 18:59:59.999");
}

} // namespace
} // namespace postwick::text
