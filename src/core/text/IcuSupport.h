#pragma once

// ICU glue shared by the text rules; included only by their sources.

#include <string>
#include <string_view>

#include <unicode/unistr.h>
#include <unicode/utypes.h>

namespace postwick::text {

// Ill-formed UTF-8 becomes U+FFFD.
[[nodiscard]] icu::UnicodeString toIcu(std::string_view text);
[[nodiscard]] std::string fromIcu(const icu::UnicodeString& text);
// Throws SystemError naming the step when ICU reports a failure.
void checkIcu(UErrorCode status, const char* step);

} // namespace postwick::text
