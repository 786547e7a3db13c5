#pragma once

#include <optional>
#include <string_view>

#include "core/updates/UpdateInfo.h"

namespace postwick::updates {

// The update feed: one JSON object with "version" and "url" (texts), "notes" (text) and
// "size" (number). Throws DecodingError (the parser's text) for bytes that are not JSON;
// nothing for JSON of another shape.
[[nodiscard]] std::optional<UpdateInfo> parseUpdateFeed(std::string_view bytes);

} // namespace postwick::updates
