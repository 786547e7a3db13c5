#include "core/platform/HttpTransport.h"

#include <algorithm>
#include <cctype>

namespace postwick::platform {

std::string HttpResponse::header(std::string_view name) const
{
    const auto sameName = [name](const std::pair<std::string, std::string>& h) {
        return std::equal(h.first.begin(), h.first.end(), name.begin(), name.end(), [](char a, char b) {
            return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        });
    };
    auto it = std::find_if(headers.begin(), headers.end(), sameName);
    return it == headers.end() ? std::string() : it->second;
}

} // namespace postwick::platform
