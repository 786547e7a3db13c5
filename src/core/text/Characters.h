#pragma once

// A "character" is a user-perceived character (an extended grapheme cluster) wherever
// text is counted or cut. All text is UTF-8.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace postwick::text {

[[nodiscard]] std::size_t characterCount(std::string_view text);
// The first n characters, never splitting a cluster.
[[nodiscard]] std::string characterPrefix(std::string_view text, std::size_t n);
// Everything after the first n characters.
[[nodiscard]] std::string characterSuffixFrom(std::string_view text, std::size_t n);
// The clusters of the text, in order.
[[nodiscard]] std::vector<std::string> characters(std::string_view text);
// Calls visit with each cluster (a view into text), in order, without copying the text.
void forEachCharacter(std::string_view text, const std::function<void(std::string_view)>& visit);

// The one definition of a line break: U+000A–U+000D, U+0085, U+2028, U+2029.
[[nodiscard]] bool isLineBreak(char32_t c) noexcept;
// Splits at every line break (CR LF counts once); empty pieces are kept.
[[nodiscard]] std::vector<std::string> splitLines(std::string_view text);
// The same pieces as views into `text`.
[[nodiscard]] std::vector<std::string_view> splitLineViews(std::string_view text);
// Replaces every line break (CR LF as one) with the replacement.
[[nodiscard]] std::string replaceLineBreaks(std::string_view text, std::string_view replacement);

// Code-point helpers for rules that look at letters, digits and white space.
// Ill-formed UTF-8 decodes to U+FFFD; surrogates and values past U+10FFFF encode as U+FFFD.
[[nodiscard]] std::u32string toUtf32(std::string_view text);
[[nodiscard]] std::string toUtf8(std::u32string_view text);
// Letters (L*) and numbers (N*).
[[nodiscard]] bool isLetterOrDigit(char32_t c);
// Numbers of every kind (N*).
[[nodiscard]] bool isNumber(char32_t c);
// Punctuation (P*).
[[nodiscard]] bool isPunctuation(char32_t c);
// Unicode space separators (Zs) and TAB; no line breaks.
[[nodiscard]] bool isWhitespace(char32_t c) noexcept;
// True when the bytes are valid UTF-8.
[[nodiscard]] bool isValidUtf8(std::string_view bytes) noexcept;

} // namespace postwick::text
