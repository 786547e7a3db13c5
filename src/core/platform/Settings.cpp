/*
 * Typed readers over the virtual value(). Each fetches the stored variant and returns it only when
 * it holds the requested alternative, so an absent key and a key of another type both give
 * nothing. Only doubleValue widens, accepting a stored integer as well.
 */
#include "core/platform/Settings.h"

namespace postwick::platform {

namespace {
// The match is exact: a stored int64 read as bool, or a double read as int64, gives nothing rather
// than a converted value.
template <typename T>
std::optional<T> typed(const Settings& settings, const std::string& key)
{
    auto stored = settings.value(key);
    if (!stored) {
        return std::nullopt;
    }
    if (const T* v = std::get_if<T>(&*stored)) {
        return *v;
    }
    return std::nullopt;
}
} // namespace

std::optional<bool> Settings::boolValue(const std::string& key) const
{
    return typed<bool>(*this, key);
}

std::optional<std::int64_t> Settings::intValue(const std::string& key) const
{
    return typed<std::int64_t>(*this, key);
}

std::optional<double> Settings::doubleValue(const std::string& key) const
{
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    // A stored integer reads as a double, e.g. 3 gives 3.0; intValue never narrows a stored double
    // the other way.
    if (const auto* i = std::get_if<std::int64_t>(&*stored)) {
        return static_cast<double>(*i);
    }
    if (const auto* d = std::get_if<double>(&*stored)) {
        return *d;
    }
    return std::nullopt;
}

std::optional<std::string> Settings::stringValue(const std::string& key) const
{
    return typed<std::string>(*this, key);
}

std::optional<std::vector<std::string>> Settings::stringListValue(const std::string& key) const
{
    return typed<std::vector<std::string>>(*this, key);
}

} // namespace postwick::platform
