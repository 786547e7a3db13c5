/*
 * Converts text between UTF-8 and ICU's UTF-16 strings and turns ICU error codes into exceptions,
 * so callers never handle a raw ICU status themselves.
 */
#include "core/text/IcuSupport.h"

#include <climits>

#include "core/Error.h"

namespace postwick::text {

icu::UnicodeString toIcu(std::string_view text)
{
    // ICU strings are indexed by int32_t.
    if (text.size() > static_cast<std::size_t>(INT32_MAX / 2)) {
        throw Error("The text is too long to process.");
    }
    return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string fromIcu(const icu::UnicodeString& text)
{
    std::string out;
    text.toUTF8String(out);
    return out;
}

void checkIcu(UErrorCode status, const char* step)
{
    if (U_FAILURE(status)) {
        // The message reads as the caller's step name, a colon, then ICU's name for the error
        // code.
        throw SystemError(std::string(step) + ": " + u_errorName(status));
    }
}

} // namespace postwick::text
