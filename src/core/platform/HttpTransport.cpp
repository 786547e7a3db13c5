/*
 * Finds a response header by name with ASCII case ignored; when a name repeats, the first entry
 * received wins, and absence gives an empty string.
 */
#include "core/platform/HttpTransport.h"

#include <algorithm>

#include "core/text/Case.h"

namespace postwick::platform {

std::string HttpResponse::header(std::string_view name) const
{
    const auto sameName = [name](const std::pair<std::string, std::string>& h) {
        return text::asciiEqualsIgnoreCase(h.first, name);
    };
    auto it = std::find_if(headers.begin(), headers.end(), sameName);
    return it == headers.end() ? std::string() : it->second;
}

} // namespace postwick::platform
