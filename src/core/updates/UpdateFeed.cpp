/*
 * Decodes the feed's JSON into an UpdateInfo: bytes that aren't JSON throw DecodingError, and a
 * value that isn't an object or lacks string version and url gives nothing; notes and size are
 * optional.
 */
#include "core/updates/UpdateFeed.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "core/Error.h"

namespace postwick::updates {

namespace {

std::optional<std::int64_t> sizeOf(const nlohmann::json& value)
{
    // nlohmann counts unsigned numbers as integers too, so this branch takes only signed ones,
    // negatives included.
    if (value.is_number_integer() && !value.is_number_unsigned()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_unsigned()) {
        const auto unsignedValue = value.get<std::uint64_t>();
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            return static_cast<std::int64_t>(unsignedValue);
        }
        return std::nullopt;
    }
    if (value.is_number_float()) {
        // The fraction is cut off; a value beyond the integer range has no size.
        const double cut = std::trunc(value.get<double>());
        // These bounds sit just inside the int64 range, so the cast can't overflow; 1048576.7
        // gives 1048576.
        if (cut >= -9.2e18 && cut <= 9.2e18) {
            return static_cast<std::int64_t>(cut);
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<UpdateInfo> parseUpdateFeed(std::string_view bytes)
{
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(bytes);
    }
    catch (const nlohmann::json::exception& error) {
        throw DecodingError(error.what());
    }
    if (!root.is_object()) {
        return std::nullopt;
    }
    const auto version = root.find("version");
    const auto url = root.find("url");
    if (version == root.end() || url == root.end() || !version->is_string() || !url->is_string()) {
        return std::nullopt;
    }
    UpdateInfo info;
    info.version = version->get<std::string>();
    info.url = url->get<std::string>();
    // A notes value that isn't a string is ignored, leaving notes empty.
    if (const auto notes = root.find("notes"); notes != root.end() && notes->is_string()) {
        info.notes = notes->get<std::string>();
    }
    if (const auto size = root.find("size"); size != root.end()) {
        // A size that's present but not a number, such as a string, leaves size empty and the feed
        // still counts.
        info.size = sizeOf(*size);
    }
    return info;
}

} // namespace postwick::updates
