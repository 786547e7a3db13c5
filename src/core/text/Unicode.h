#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postwick::text {

// Canonical (NFC) form; records whose equality is "Unicode text equality" compare these.
[[nodiscard]] std::string nfc(std::string_view text);
[[nodiscard]] bool canonicalEquals(std::string_view a, std::string_view b);
[[nodiscard]] std::size_t canonicalHash(std::string_view text);
// Locale-aware ordering for lists shown to people (ICU Collator, current locale):
// negative, zero or positive.
[[nodiscard]] int localizedCompare(std::string_view a, std::string_view b);
// The same ordering with letter case ignored (accents still count).
[[nodiscard]] int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
// The form localizedContainsIgnoringCase compares: full case folding by the current locale's
// rules, then NFC. A text contains a needle when its form contains the needle's form, so a
// list searched many times folds its texts once.
[[nodiscard]] std::string localizedCaselessForm(std::string_view text);
// Substring test ignoring case by the current locale's rules (full case folding); the
// empty needle is in every text.
[[nodiscard]] bool localizedContainsIgnoringCase(std::string_view text, std::string_view needle);

} // namespace postwick::text
