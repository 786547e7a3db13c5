// Dates from outside: the carrier's ISO 8601 texts, the mail log's ICU-pattern dates, and
// the seconds the local files store; each result is then used as the program would use it.
#include "core/text/Dates.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace text = postwick::text;

namespace {

// What the program does with a date it has read: show it, file it under a day, step days.
void use(text::TimePoint t)
{
    (void)text::formatIso8601(t);
    (void)text::toUnixSeconds(t);
    (void)text::toReferenceSeconds(t);
    (void)text::formatDate(t, "MM/dd/yy hh:mm a");
    (void)text::startOfLocalDay(t);
    (void)text::addLocalDays(t, 1);
    (void)text::addLocalDays(t, -1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);

    if (const auto iso = text::parseIso8601(input)) {
        use(*iso);
        // What is written for the carrier reads back as the same second.
        const auto second = std::chrono::floor<std::chrono::seconds>(*iso);
        const bool fourDigitYear = second.time_since_epoch() >= std::chrono::seconds(-62'135'596'800) &&
                                   second.time_since_epoch() < std::chrono::seconds(253'402'300'800);
        if (fourDigitYear && text::parseIso8601(text::formatIso8601(*iso)) != second) {
            std::abort();
        }
    }
    if (const auto local = text::parseDate(input, "MM/dd/yy hh:mm a")) {
        use(*local);
    }
    if (size >= sizeof(double)) {
        double seconds = 0;
        std::memcpy(&seconds, data, sizeof seconds);
        use(text::fromUnixSeconds(seconds));
        use(text::fromReferenceSeconds(seconds));
    }
    return 0;
}
