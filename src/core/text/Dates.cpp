/*
 * Converts TimePoint values to and from Unix seconds, seconds from the reference epoch in
 * referenceOffset, ISO 8601 text, local calendar days and ICU pattern text. Every path back to a
 * TimePoint clamps to its range through fromSecondsClamped or fromUdate, and NaN gives the epoch.
 * ICU works in double milliseconds, so toUdate splits off the rest below a millisecond and
 * fromUdate can add it back. Formatters are cached per thread by pattern, locale and zone.
 * parseShortUsDateTime reads the short US form directly and hands anything its checks cannot
 * settle to ICU.
 */
#include "core/text/Dates.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <tuple>

#include <unicode/basictz.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include "core/Error.h"
#include "core/text/IcuSupport.h"

namespace postwick::text {

namespace {

using namespace std::chrono;

constexpr double referenceOffset = 978307200.0; // 2001-01-01T00:00:00Z in Unix seconds
// Inside what a TimePoint holds (nanoseconds on this platform: about ±292 years).
constexpr double maxSeconds = 9.2e9;

TimePoint fromSecondsClamped(double seconds)
{
    // NaN has no meaningful instant, so it gives the epoch instead of reaching the rounding below.
    if (std::isnan(seconds)) {
        return TimePoint{};
    }
    if (seconds >= maxSeconds) {
        return TimePoint::max();
    }
    if (seconds <= -maxSeconds) {
        return TimePoint::min();
    }
    // Rounding to the nearest tick, rather than truncating, keeps a value such as 0.9999999999
    // from losing a tick.
    return TimePoint(round<TimePoint::duration>(duration<double>(seconds)));
}

// ICU dates are milliseconds as a double; the part below a millisecond is kept apart.
struct Udate {
    UDate milliseconds;
    TimePoint::duration rest;
};

constexpr std::int64_t nanosPerMilli = 1'000'000;

// Integer division only: no step of it overflows, even at the ends of the range.
Udate toUdate(TimePoint t)
{
    // Division here truncates toward zero and is corrected below to a floor. For example, -1 ns
    // gives millis 0 and rest -1, which becomes millis -1 and rest 999999, so rest always lies in
    // [0, 1 ms).
    const std::int64_t nanos = duration_cast<nanoseconds>(t.time_since_epoch()).count();
    std::int64_t millis = nanos / nanosPerMilli;
    std::int64_t rest = nanos % nanosPerMilli;
    if (rest < 0) {
        --millis;
        rest += nanosPerMilli;
    }
    return {static_cast<UDate>(millis), duration_cast<TimePoint::duration>(nanoseconds(rest))};
}

// Clamps to the range a TimePoint holds.
TimePoint fromUdate(UDate ms, TimePoint::duration rest = {})
{
    if (std::isnan(ms)) {
        return TimePoint{};
    }
    // Well past ±292 years either way, and still inside what llround handles.
    constexpr double beyondRange = 1e13;
    if (ms >= beyondRange) {
        return TimePoint::max();
    }
    if (ms <= -beyondRange) {
        return TimePoint::min();
    }
    // The range check above keeps ms well inside what llround handles.
    std::int64_t millis = std::llround(ms);
    std::int64_t restNanos = duration_cast<nanoseconds>(rest).count();
    // With both parts of one sign the product never passes the sum, so only a sum out of range overflows.
    if (millis < 0 && restNanos > 0) {
        ++millis;
        restNanos -= nanosPerMilli;
    }
    std::int64_t nanos = 0;
    // On overflow the result clamps by the sign of millis.
    if (__builtin_mul_overflow(millis, nanosPerMilli, &nanos) || __builtin_add_overflow(nanos, restNanos, &nanos)) {
        return millis > 0 ? TimePoint::max() : TimePoint::min();
    }
    return TimePoint(duration_cast<TimePoint::duration>(nanoseconds(nanos)));
}

// What a parsed date may be: a year typed with one to three digits reads literally (year 24),
// and nothing a shipping desk logs lies outside these years.
constexpr UDate earliestPlausible = -2208988800.0 * 1000.0; // 1900-01-01T00:00:00Z
constexpr UDate latestPlausible = 7258118400.0 * 1000.0;    // 2200-01-01T00:00:00Z

std::unique_ptr<icu::Calendar> localCalendar(TimePoint t)
{
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the default zone it is given.
    auto calendar = std::make_unique<icu::GregorianCalendar>(icu::TimeZone::createDefault(), status);
    checkIcu(status, "Opening the local calendar");
    // The first of two repeated wall-clock times begins a day.
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setTime(toUdate(t).milliseconds, status);
    checkIcu(status, "Setting the calendar time");
    return calendar;
}

std::optional<int> digits(std::string_view text, std::size_t& pos, std::size_t count)
{
    // Exactly count ASCII digits are required; pos moves only when all of them are read.
    if (pos + count > text.size()) {
        return std::nullopt;
    }
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return std::nullopt;
        }
        value = value * 10 + (c - '0');
    }
    pos += count;
    return value;
}

bool literal(std::string_view text, std::size_t& pos, char c)
{
    if (pos < text.size() && text[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

// Formatters are costly to build; each thread keeps the few patterns it uses.
icu::SimpleDateFormat& dateFormat(std::string_view pattern, DateLocale locale, bool utc)
{
    using Key = std::tuple<std::string, DateLocale, bool>;
    // The key includes utc, so the same pattern used in local time and in UTC gets separate
    // formatters.
    thread_local std::map<Key, std::unique_ptr<icu::SimpleDateFormat>> cache;
    Key key{std::string(pattern), locale, utc};
    if (auto found = cache.find(key); found != cache.end()) {
        return *found->second;
    }
    // Once 64 formatters are cached, the whole map is emptied rather than trimmed one entry at a
    // time.
    if (cache.size() >= 64) {
        cache.clear();
    }
    // en_US_POSIX gives fixed English names and digits; Default follows the process's default
    // locale.
    const icu::Locale icuLocale = locale == DateLocale::Posix ? icu::Locale("en_US_POSIX") : icu::Locale::getDefault();
    UErrorCode status = U_ZERO_ERROR;
    auto format = std::make_unique<icu::SimpleDateFormat>(toIcu(pattern), icuLocale, status);
    if (U_FAILURE(status)) {
        throw Error("The date pattern \"" + std::string(pattern) + "\" is not valid.");
    }
    // A strict formatter refuses out-of-range fields, such as month 13, instead of rolling them
    // over.
    format->setLenient(false);
    if (utc) {
        format->setTimeZone(*icu::TimeZone::getGMT());
    }
    return *cache.emplace(std::move(key), std::move(format)).first->second;
}

// What the direct reading of shortUsDateTimePattern needs from the formatter ICU would use:
// its time zone and the hundred years its two-digit years fall in.
struct ShortUsDateTimeReader {
    std::unique_ptr<icu::BasicTimeZone> zone;
    UDate centuryStart = 0;
    int centuryStartYear = 0;
};

const ShortUsDateTimeReader& shortUsDateTimeReader()
{
    thread_local const ShortUsDateTimeReader reader = [] {
        ShortUsDateTimeReader made;
        // The reader takes its settings from the same cached formatter that parseDate uses for
        // this pattern, so the direct reading agrees with ICU on both the zone and the two-digit
        // year window.
        const icu::SimpleDateFormat& format = dateFormat(shortUsDateTimePattern, DateLocale::Posix, false);
        UErrorCode status = U_ZERO_ERROR;
        made.centuryStart = format.get2DigitYearStart(status);
        std::unique_ptr<icu::Calendar> calendar(format.getCalendar()->clone());
        calendar->setTime(made.centuryStart, status);
        made.centuryStartYear = calendar->get(UCAL_YEAR, status);
        // Without these the direct reading is off and ICU reads every date.
        if (U_SUCCESS(status)) {
            // dynamic_cast yields null when the zone is not a BasicTimeZone; zone then stays empty
            // and every input goes to ICU.
            made.zone.reset(dynamic_cast<icu::BasicTimeZone*>(format.getTimeZone().clone()));
        }
        return made;
    }();
    return reader;
}

// The instant of an unambiguous date in the short US form; nothing where ICU must decide
// (another form, a value out of range, a year next to the century's turn, a local time that a
// clock change skips or repeats).
std::optional<UDate> readShortUsDateTime(std::string_view text)
{
    // The input must have the fixed 17-character shape: two-digit month, day and year separated by
    // '/', a space, hour ':' minute, a space, then AM or PM.
    if (text.size() != 17 || text[2] != '/' || text[5] != '/' || text[8] != ' ' || text[11] != ':' || text[14] != ' ' ||
        (text[15] != 'A' && text[15] != 'P') || text[16] != 'M') {
        return std::nullopt;
    }
    std::size_t pos = 0;
    const auto month = digits(text, pos, 2);
    // pos is set past each separator that the shape check has already confirmed.
    pos = 3;
    const auto day = digits(text, pos, 2);
    pos = 6;
    const auto twoDigitYear = digits(text, pos, 2);
    pos = 9;
    const auto hour = digits(text, pos, 2);
    pos = 12;
    const auto minute = digits(text, pos, 2);
    // Month and day are checked later, together, by year_month_day::ok().
    if (!month || !day || !twoDigitYear || !hour || !minute || *hour < 1 || *hour > 12 || *minute > 59) {
        return std::nullopt;
    }
    const ShortUsDateTimeReader& reader = shortUsDateTimeReader();
    if (!reader.zone) {
        return std::nullopt;
    }
    // The year ICU gives two digits: within the hundred years from the century start, where the
    // start's own two digits (and, for safety, those beside them) depend on the rest of the date.
    const int pivot = reader.centuryStartYear % 100;
    // For example, if the century starts in year 2004 the pivot is 4, and two-digit years 3, 4 and
    // 5 go to ICU. The test for a difference of 99 catches the wrap-around neighbours 00 and 99.
    if (std::abs(*twoDigitYear - pivot) <= 1 || std::abs(*twoDigitYear - pivot) == 99) {
        return std::nullopt;
    }
    // With a century starting in 2004, two-digit year 30 gives 2030 and 2 gives 2102, keeping
    // every result in [2004, 2104).
    const int year = reader.centuryStartYear / 100 * 100 + *twoDigitYear + (*twoDigitYear < pivot ? 100 : 0);
    const year_month_day date{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(*month)},
                              std::chrono::day{static_cast<unsigned>(*day)}};
    if (!date.ok()) {
        return std::nullopt;
    }
    // 12 AM gives 0, 12 PM gives 12, and 1 PM gives 13.
    const int hour24 = *hour % 12 + (text[15] == 'P' ? 12 : 0);
    // This is the wall-clock time counted in milliseconds as if it were UTC; the zone offset comes
    // off next.
    const UDate wall = static_cast<UDate>(sys_days(date).time_since_epoch().count()) * 86'400'000.0 +
                       static_cast<UDate>((hour24 * 60 + *minute) * 60'000);
    UErrorCode status = U_ZERO_ERROR;
    std::int32_t rawEarlier = 0;
    std::int32_t dstEarlier = 0;
    std::int32_t rawLater = 0;
    std::int32_t dstLater = 0;
    // The former and latter offsets for one wall time differ only when a clock change repeats or
    // skips it, and then ICU decides.
    reader.zone->getOffsetFromLocal(wall, UCAL_TZ_LOCAL_FORMER, UCAL_TZ_LOCAL_FORMER, rawEarlier, dstEarlier, status);
    reader.zone->getOffsetFromLocal(wall, UCAL_TZ_LOCAL_LATTER, UCAL_TZ_LOCAL_LATTER, rawLater, dstLater, status);
    const std::int32_t offset = rawEarlier + dstEarlier;
    if (U_FAILURE(status) || offset != rawLater + dstLater) {
        return std::nullopt;
    }
    const UDate instant = wall - offset;
    std::int32_t raw = 0;
    std::int32_t dst = 0;
    // The offset at the resulting instant must match, which confirms that the wall time really
    // exists in the zone.
    reader.zone->getOffset(instant, false, raw, dst, status);
    if (U_FAILURE(status) || raw + dst != offset || !(instant >= earliestPlausible && instant < latestPlausible)) {
        return std::nullopt;
    }
    return instant;
}

} // namespace

double toUnixSeconds(TimePoint t)
{
    return duration<double>(t.time_since_epoch()).count();
}

TimePoint fromUnixSeconds(double seconds)
{
    return fromSecondsClamped(seconds);
}

double toReferenceSeconds(TimePoint t)
{
    return toUnixSeconds(t) - referenceOffset;
}

TimePoint fromReferenceSeconds(double seconds)
{
    return fromSecondsClamped(seconds + referenceOffset);
}

std::optional<TimePoint> parseIso8601(std::string_view text)
{
    std::size_t pos = 0;
    // Every field has a fixed width: four digits for the year and two for each of the others.
    const auto y = digits(text, pos, 4);
    if (!y || !literal(text, pos, '-')) {
        return std::nullopt;
    }
    const auto mo = digits(text, pos, 2);
    if (!mo || !literal(text, pos, '-')) {
        return std::nullopt;
    }
    const auto d = digits(text, pos, 2);
    if (!d || !literal(text, pos, 'T')) {
        return std::nullopt;
    }
    const auto h = digits(text, pos, 2);
    if (!h || !literal(text, pos, ':')) {
        return std::nullopt;
    }
    const auto mi = digits(text, pos, 2);
    if (!mi || !literal(text, pos, ':')) {
        return std::nullopt;
    }
    const auto s = digits(text, pos, 2);
    if (!s) {
        return std::nullopt;
    }
    std::int64_t fraction = 0; // nanoseconds
    if (literal(text, pos, '.')) {
        const std::size_t start = pos;
        // The first digit counts hundreds of milliseconds, so ".5" gives 500000000 ns. After nine
        // digits the scale reaches 0, and further digits are accepted but add nothing.
        std::int64_t scale = 100'000'000;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            fraction += (text[pos] - '0') * scale;
            scale /= 10;
            ++pos;
        }
        if (pos == start) {
            return std::nullopt;
        }
    }
    int offsetMinutes = 0;
    if (!literal(text, pos, 'Z')) {
        int sign = 0;
        if (literal(text, pos, '+')) {
            sign = 1;
        }
        else if (literal(text, pos, '-')) {
            sign = -1;
        }
        // An offset is required: text with neither Z nor a sign has no hours to read and is
        // refused.
        const auto oh = sign != 0 ? digits(text, pos, 2) : std::nullopt;
        if (!oh || !literal(text, pos, ':')) {
            return std::nullopt;
        }
        const auto om = digits(text, pos, 2);
        if (!om || *oh > 23 || *om > 59) {
            return std::nullopt;
        }
        // The offset is subtracted below, so "+02:00" moves a local time two hours back to UTC.
        offsetMinutes = sign * (*oh * 60 + *om);
    }
    if (pos != text.size()) {
        return std::nullopt;
    }
    const year_month_day date{year{*y}, month{static_cast<unsigned>(*mo)}, day{static_cast<unsigned>(*d)}};
    // A 60th second is refused, so leap seconds cannot be written.
    if (!date.ok() || *h > 23 || *mi > 59 || *s > 59) {
        return std::nullopt;
    }
    const std::int64_t seconds =
        sys_days(date).time_since_epoch().count() * 86400LL + *h * 3600LL + *mi * 60LL + *s - offsetMinutes * 60LL;
    // The range is checked on whole seconds before building the TimePoint, whose ticks could not
    // hold the value otherwise.
    if (static_cast<double>(seconds) >= maxSeconds || static_cast<double>(seconds) <= -maxSeconds) {
        return std::nullopt;
    }
    return TimePoint(duration_cast<TimePoint::duration>(std::chrono::seconds(seconds) + nanoseconds(fraction)));
}

std::string formatIso8601(TimePoint t)
{
    // Flooring puts a negative time in the second that contains it. The output always ends in Z
    // and drops any fraction.
    const auto secs = floor<std::chrono::seconds>(t);
    const auto dayStart = floor<days>(secs);
    const year_month_day date{dayStart};
    const hh_mm_ss time{secs - dayStart};
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02uT%02d:%02d:%02dZ", static_cast<int>(date.year()),
                  static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()),
                  static_cast<int>(time.hours().count()), static_cast<int>(time.minutes().count()),
                  static_cast<int>(time.seconds().count()));
    return buffer;
}

TimePoint startOfLocalDay(TimePoint t)
{
    auto calendar = localCalendar(t);
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    UErrorCode status = U_ZERO_ERROR;
    const UDate start = calendar->getTime(status);
    checkIcu(status, "Finding the start of the day");
    return fromUdate(start);
}

TimePoint addLocalDays(TimePoint t, int days)
{
    auto calendar = localCalendar(t);
    UErrorCode status = U_ZERO_ERROR;
    // Adding calendar days keeps the wall-clock time across clock changes, so a day added can be
    // 23 or 25 hours long.
    calendar->add(UCAL_DATE, days, status);
    const UDate moved = calendar->getTime(status);
    checkIcu(status, "Adding days");
    // The part below a millisecond, which ICU cannot hold, is carried over from t.
    return fromUdate(moved, toUdate(t).rest);
}

std::string formatDate(TimePoint t, std::string_view pattern, DateLocale locale)
{
    icu::UnicodeString out;
    // Only whole milliseconds reach the formatter.
    dateFormat(pattern, locale, false).format(toUdate(t).milliseconds, out);
    return fromIcu(out);
}

std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern, DateLocale locale, bool utc)
{
    const icu::UnicodeString input = toIcu(text);
    icu::ParsePosition position(0);
    const UDate parsed = dateFormat(pattern, locale, utc).parse(input, position);
    // Text left over after the parsed date also fails, so the whole input must match the pattern.
    if (position.getErrorIndex() >= 0 || position.getIndex() != input.length()) {
        return std::nullopt;
    }
    // The negated comparison also refuses NaN.
    if (!(parsed >= earliestPlausible && parsed < latestPlausible)) {
        return std::nullopt;
    }
    return fromUdate(parsed);
}

std::optional<TimePoint> parseShortUsDateTime(std::string_view text)
{
    if (const auto instant = readShortUsDateTime(text)) {
        return fromUdate(*instant);
    }
    // Anything the direct reading declines is parsed by ICU with the same pattern and the default
    // locale and zone arguments.
    return parseDate(text, shortUsDateTimePattern);
}

} // namespace postwick::text
