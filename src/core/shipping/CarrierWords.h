#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postwick::shipping {

// What the carrier says, as the clerk reads it: its words, whatever bytes surround them.
struct CarrierWords final {
    static constexpr std::size_t unlimited = static_cast<std::size_t>(-1);

    // A text says something only with a letter or a digit: blanks, punctuation, control bytes and
    // ill-formed UTF-8 (read as U+FFFD) say nothing, however many there are.
    [[nodiscard]] static bool hasWords(std::string_view text);
    // The text as shown: without NUL and the other control characters (tabs and line breaks stay),
    // without white space at either end or a long word-less run before its first word, and at most
    // `characters` characters long.
    [[nodiscard]] static std::string shown(std::string_view text, std::size_t characters = unlimited);
};

} // namespace postwick::shipping
