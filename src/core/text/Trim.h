#pragma once

#include <string>
#include <string_view>

namespace postwick::text {

enum class TrimSet {
    Whitespace,            // Unicode space separators and TAB, no line breaks
    WhitespaceAndNewlines, // the above plus every line break
    BlanksAndTabs,         // U+0020 and TAB only
    Punctuation,           // Unicode punctuation (P*)
};

[[nodiscard]] std::string trimmed(std::string_view text, TrimSet set = TrimSet::WhitespaceAndNewlines);
// The same text without the copy: a view into `text`.
[[nodiscard]] std::string_view trimmedView(std::string_view text, TrimSet set = TrimSet::WhitespaceAndNewlines);
// Trims an explicit set of code points (e.g. U" ,").
[[nodiscard]] std::string trimmed(std::string_view text, std::u32string_view characters);

} // namespace postwick::text
