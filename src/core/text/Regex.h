#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postwick::text {

// One match: group 0 is the whole match; an unmatched group is nothing.
struct RegexMatch {
    std::vector<std::optional<std::string>> groups;
    std::size_t begin = 0; // byte offsets of group 0 in the searched text
    std::size_t end = 0;
    [[nodiscard]] std::string group(std::size_t i) const
    {
        return i < groups.size() && groups[i] ? *groups[i] : std::string{};
    }
};

// ICU regular expressions (the dialect of the system's patterns, look-ahead included).
// Throws postwick::Error for a pattern that does not compile. Immutable and safe to share.
class Regex final {
public:
    enum Flag : unsigned { None = 0, CaseInsensitive = 1, DotAll = 2, Multiline = 4 };
    explicit Regex(std::string_view pattern, unsigned flags = None);
    ~Regex();
    Regex(Regex&&) noexcept;
    Regex& operator=(Regex&&) noexcept;

    [[nodiscard]] std::optional<RegexMatch> firstMatch(std::string_view text) const;
    [[nodiscard]] std::vector<RegexMatch> allMatches(std::string_view text) const;
    [[nodiscard]] bool matches(std::string_view text) const; // anywhere in the text
    // Replacement uses $1-style group references (a backslash before a literal "$" or
    // backslash); throws postwick::Error for a reference to a group the pattern lacks.
    [[nodiscard]] std::string replaceAll(std::string_view text, std::string_view replacement) const;
    // The text as a pattern that matches exactly itself.
    [[nodiscard]] static std::string escaped(std::string_view text);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace postwick::text
