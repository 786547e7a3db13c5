#pragma once

#include <string>
#include <string_view>

namespace postwick::text {

// Full case mapping in the root locale (ß → SS).
[[nodiscard]] std::string upper(std::string_view text);
[[nodiscard]] std::string lower(std::string_view text);
// Each word's first letter in title case and the rest in lower case (root locale): a letter
// starts a word unless the nearest earlier character that is not case-ignorable is cased,
// so "REFUND_PENDING" gives "Refund_Pending" and "o'NEIL" gives "O'neil".
[[nodiscard]] std::string capitalized(std::string_view text);
// Only A–Z/a–z fold; other bytes compare exactly.
[[nodiscard]] std::string asciiLower(std::string_view text);
[[nodiscard]] std::string asciiUpper(std::string_view text);
[[nodiscard]] bool asciiEqualsIgnoreCase(std::string_view a, std::string_view b) noexcept;
// Unicode case-insensitive search (simple case folding, no locale); the byte offset of
// the match, npos when absent. from is a byte offset; the empty needle is found at from.
[[nodiscard]] std::size_t findIgnoringCase(std::string_view text, std::string_view needle, std::size_t from = 0);
[[nodiscard]] bool containsIgnoringCase(std::string_view text, std::string_view needle);
// Replaces every case-insensitive occurrence, left to right; a replacement is never
// searched again. An empty needle changes nothing.
[[nodiscard]] std::string replaceAllIgnoringCase(std::string_view text, std::string_view needle,
                                                 std::string_view replacement);

} // namespace postwick::text
