/*
 * Wraps an ICU RegexPattern behind a pimpl, so callers deal only in UTF-8 strings and byte
 * offsets. Every search builds a Search, which opens a new RegexMatcher from the compiled pattern
 * over the caller's bytes. firstMatch, allMatches, matches and replaceAll differ only in how they
 * drive that matcher. The pattern is not changed after construction, and all match state lives in
 * the per-call matcher.
 */
#include "core/text/Regex.h"

#include <climits>

#include <unicode/regex.h>

#include "core/Error.h"
#include "core/text/IcuSupport.h"
#include "core/text/Utf8Text.h"

namespace postwick::text {

struct Regex::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// Maps this class's flag bits one at a time; bits other than the three defined ones are ignored.
uint32_t icuFlags(unsigned flags)
{
    uint32_t out = 0;
    if (flags & Regex::CaseInsensitive) {
        out |= UREGEX_CASE_INSENSITIVE;
    }
    if (flags & Regex::DotAll) {
        out |= UREGEX_DOTALL;
    }
    if (flags & Regex::Multiline) {
        out |= UREGEX_MULTILINE;
    }
    return out;
}

// A matcher over the caller's UTF-8 bytes; offsets it reports are byte offsets.
class Search final {
public:
    Search(const icu::RegexPattern& pattern, std::string_view text)
        : m_utext(text)
    {
        if (text.size() > static_cast<std::size_t>(INT32_MAX)) {
            throw Error("The text is too long to process.");
        }
        UErrorCode status = U_ZERO_ERROR;
        // The matcher is created without input and then reset onto m_utext. Members are destroyed
        // in reverse order, so m_matcher goes before the text it reads from.
        m_matcher.reset(pattern.matcher(status));
        checkIcu(status, "Creating a regular-expression matcher");
        m_matcher->reset(m_utext.get());
    }

    [[nodiscard]] bool next()
    {
        UErrorCode status = U_ZERO_ERROR;
        // Each find resumes after the previous match, so repeated calls walk the text from left to
        // right; a failure status throws instead of ending the loop.
        const bool found = m_matcher->find(status);
        checkIcu(status, "Searching with a regular expression");
        return found;
    }

    [[nodiscard]] RegexMatch current(std::string_view text) const
    {
        RegexMatch match;
        // groupCount leaves out group 0, hence the inclusive loop and the extra reserved slot.
        const int32_t groupCount = m_matcher->groupCount();
        match.groups.reserve(static_cast<std::size_t>(groupCount) + 1);
        for (int32_t i = 0; i <= groupCount; ++i) {
            UErrorCode status = U_ZERO_ERROR;
            const int64_t begin = m_matcher->start64(i, status);
            const int64_t end = m_matcher->end64(i, status);
            checkIcu(status, "Reading a regular-expression group");
            // A group that took no part in the match reports -1. For example, group 2 of "(a)|(b)"
            // is -1 when matched against "a".
            if (begin < 0) {
                match.groups.emplace_back(std::nullopt);
                continue;
            }
            match.groups.emplace_back(
                std::string(text.substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin))));
            // Only group 0 sets the match bounds, and it always takes part in a successful find.
            if (i == 0) {
                match.begin = static_cast<std::size_t>(begin);
                match.end = static_cast<std::size_t>(end);
            }
        }
        return match;
    }

    // Exposed so that replaceAll can use ICU's own replacement on the matcher already set up for
    // the text.
    [[nodiscard]] icu::RegexMatcher& matcher() noexcept { return *m_matcher; }

private:
    Utf8Text m_utext;
    std::unique_ptr<icu::RegexMatcher> m_matcher;
};

} // namespace

Regex::Regex(std::string_view pattern, unsigned flags)
    : m_impl(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    UParseError parseError{};
    // compile hands ownership of the new pattern to m_impl. When compiling fails, the constructor
    // throws with the pattern and ICU's error name, so no Regex object exists.
    m_impl->pattern.reset(icu::RegexPattern::compile(toIcu(pattern), icuFlags(flags), parseError, status));
    if (U_FAILURE(status)) {
        throw Error("The regular expression \"" + std::string(pattern) + "\" is not valid (" + u_errorName(status) +
                    ").");
    }
}

// Defaulted here, where Impl is a complete type, so unique_ptr<Impl> can destroy it. A moved-from
// Regex keeps a null m_impl and must not be searched.
Regex::~Regex() = default;
Regex::Regex(Regex&&) noexcept = default;
Regex& Regex::operator=(Regex&&) noexcept = default;

std::optional<RegexMatch> Regex::firstMatch(std::string_view text) const
{
    Search search(*m_impl->pattern, text);
    if (!search.next()) {
        return std::nullopt;
    }
    return search.current(text);
}

std::vector<RegexMatch> Regex::allMatches(std::string_view text) const
{
    Search search(*m_impl->pattern, text);
    std::vector<RegexMatch> matches;
    while (search.next()) {
        matches.push_back(search.current(text));
    }
    return matches;
}

bool Regex::matches(std::string_view text) const
{
    Search search(*m_impl->pattern, text);
    // True at the first match anywhere. Nothing is anchored, so a caller who needs the whole text
    // to match must put ^ and $ in the pattern.
    return search.next();
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
    Search search(*m_impl->pattern, text);
    UErrorCode status = U_ZERO_ERROR;
    // ICU replaces every match and returns UTF-16, which is converted back to UTF-8. A reference
    // such as "$9" in a one-group pattern comes back as a failure status.
    const icu::UnicodeString result = search.matcher().replaceAll(toIcu(replacement), status);
    if (U_FAILURE(status)) {
        throw Error("The replacement \"" + std::string(replacement) + "\" is not valid (" + u_errorName(status) + ").");
    }
    return fromIcu(result);
}

std::string Regex::escaped(std::string_view text)
{
    // Each of these metacharacters gets a backslash, so "a.b(1)" becomes "a\.b\(1\)". Every other
    // byte, including those of multibyte UTF-8, passes through unchanged.
    static constexpr std::string_view special = "\\^$.|?*+()[]{}";
    std::string out;
    for (char c : text) {
        if (special.find(c) != std::string_view::npos) {
            out += '\\';
        }
        out += c;
    }
    return out;
}

} // namespace postwick::text
