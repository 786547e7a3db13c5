/*
 * Reads and writes numbers without regard to the process locale. The strict parsers and all
 * formatting use from_chars and to_chars, which ignore locales, while parseCDouble runs strtod
 * under a thread-local C locale for C-style input. Non-finite values format as fixed words, and
 * toInteger checks the range before casting.
 */
#include "core/text/Numbers.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include <locale.h>

#include "core/Error.h"

namespace postwick::text {

namespace {

// The C locale for this thread while in scope; setlocale() elsewhere cannot reach it.
class CLocaleScope final {
public:
    CLocaleScope()
    {
        // The handle is created once per process and shared by every scope; if newlocale fails,
        // the static stays null and every construction throws.
        static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        if (c == static_cast<locale_t>(nullptr)) {
            throw SystemError("The C locale is not available.");
        }
        // uselocale affects only the calling thread, and the destructor puts the previous locale
        // back when the scope ends.
        m_previous = uselocale(c);
    }
    ~CLocaleScope() { uselocale(m_previous); }
    CLocaleScope(const CLocaleScope&) = delete;
    CLocaleScope& operator=(const CLocaleScope&) = delete;

private:
    locale_t m_previous;
};

// from_chars takes no "+"; one is allowed in front of a digit or point.
std::string_view withoutPlus(std::string_view text)
{
    // "+5" and "+.5" become "5" and ".5", but "+-5", "++5" and a lone "+" keep their sign, so
    // from_chars then rejects them.
    if (text.size() > 1 && text[0] == '+' && text[1] != '-' && text[1] != '+') {
        text.remove_prefix(1);
    }
    return text;
}

std::string nonFinite(double value)
{
    if (std::isnan(value)) {
        return "nan";
    }
    return value < 0 ? "-inf" : "inf";
}

} // namespace

std::optional<double> parseDouble(std::string_view text)
{
    text = withoutPlus(text);
    double value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::general);
    // Rejects trailing characters and out-of-range values; from_chars also accepts "inf" and
    // "nan", which the isfinite test turns away.
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> parseCDouble(std::string_view text)
{
    // Empty text is refused because strtod would consume nothing and the end test would still
    // pass, giving 0. An embedded NUL stops strtod early, so that text could never be consumed
    // whole.
    if (text.empty() || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    // The copy supplies the NUL terminator that strtod needs and a string_view does not guarantee.
    const std::string copy(text);
    char* end = nullptr;
    double value = 0;
    {
        // The scope closes right after the call, so the thread's own locale is back before
        // anything else runs.
        CLocaleScope cLocale;
        value = std::strtod(copy.c_str(), &end);
    }
    if (end != copy.c_str() + copy.size()) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> parseInteger(std::string_view text)
{
    text = withoutPlus(text);
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    // Integer from_chars takes a leading '-' only and reports overflow as result_out_of_range,
    // which gives nothing here.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, 10);
    if (ec != std::errc{} || ptr != end) {
        return std::nullopt;
    }
    return value;
}

std::string formatFixed(double value, int decimals)
{
    if (!std::isfinite(value)) {
        return nonFinite(value);
    }
    // Past this a double carries no further digits.
    const int precision = std::clamp(decimals, 0, 1100);
    // 340 characters hold the sign, the point and the up to 309 integer digits of the largest
    // double; precision adds room for the fraction. For example, decimals 2 gives 342 bytes, and a
    // negative count is clamped to 0.
    std::string out(340 + static_cast<std::size_t>(precision), '\0');
    const auto [ptr, ec] =
        std::to_chars(out.data(), out.data() + out.size(), value, std::chars_format::fixed, precision);
    if (ec != std::errc{}) {
        throw Error("A number could not be formatted.");
    }
    // Cuts the buffer back to the characters to_chars wrote.
    out.resize(static_cast<std::size_t>(ptr - out.data()));
    return out;
}

std::string formatGeneral(double value)
{
    if (!std::isfinite(value)) {
        return nonFinite(value);
    }
    char buffer[64];
    // Precision 6 in general form gives %g's default output; 64 bytes is ample for the longest
    // such result, such as "-1.23457e+308".
    const auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    if (ec != std::errc{}) {
        throw Error("A number could not be formatted.");
    }
    return std::string(buffer, ptr);
}

std::optional<std::int64_t> toInteger(double value) noexcept
{
    // Both bounds are exact powers of two: -2^63 fits, 2^63 does not.
    if (!(value >= -9223372036854775808.0 && value < 9223372036854775808.0)) {
        return std::nullopt;
    }
    // The cast truncates toward zero: -2.9 gives -2.
    return static_cast<std::int64_t>(value);
}

} // namespace postwick::text
