#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace postwick::text {

using TimePoint = std::chrono::system_clock::time_point;

// SQLite stores Unix seconds.
[[nodiscard]] double toUnixSeconds(TimePoint t);
[[nodiscard]] TimePoint fromUnixSeconds(double seconds);
// Local JSON files store seconds since 2001-01-01 00:00:00 UTC.
[[nodiscard]] double toReferenceSeconds(TimePoint t);
[[nodiscard]] TimePoint fromReferenceSeconds(double seconds);

// ISO 8601 date-time from the carrier API: with or without fractional seconds, "Z" or
// ±hh:mm. A bare date or anything else gives nothing.
[[nodiscard]] std::optional<TimePoint> parseIso8601(std::string_view text);
// UTC, whole seconds: yyyy-MM-ddTHH:mm:ssZ.
[[nodiscard]] std::string formatIso8601(TimePoint t);

// Start of the local calendar day holding t (TZ of the process).
[[nodiscard]] TimePoint startOfLocalDay(TimePoint t);
// Same local wall-clock time n calendar days later (correct across DST changes).
[[nodiscard]] TimePoint addLocalDays(TimePoint t, int days);

enum class DateLocale { Posix, Current };
// ICU SimpleDateFormat pattern ("yyyy-MM-dd HH:mm") in the local time zone.
[[nodiscard]] std::string formatDate(TimePoint t, std::string_view pattern, DateLocale locale = DateLocale::Posix);
// Parses with an ICU pattern in the local time zone (or UTC when utc is true); nothing on mismatch
// and nothing for a year before 1900 or from 2200 on (ICU reads a year of one to three digits
// literally, so "3/10/2" would be the year 2).
[[nodiscard]] std::optional<TimePoint> parseDate(std::string_view text, std::string_view pattern,
                                                 DateLocale locale = DateLocale::Posix, bool utc = false);

// Two-digit month, day and year, 12-hour clock: "03/07/24 10:04 AM".
inline constexpr std::string_view shortUsDateTimePattern = "MM/dd/yy hh:mm a";
// parseDate(text, shortUsDateTimePattern) with the same results: text in exactly the form that
// formatDate writes is read directly, since ICU's parser costs microseconds a call and a large
// import reads one date a line; anything else, and any time a clock change makes doubtful, goes to ICU.
[[nodiscard]] std::optional<TimePoint> parseShortUsDateTime(std::string_view text);

} // namespace postwick::text
