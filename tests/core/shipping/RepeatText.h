#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace postwick::shipping::testdata {

// The piece written `times` times over, for texts around a length limit.
inline std::string repeat(std::string_view piece, std::size_t times)
{
    std::string text;
    for (std::size_t i = 0; i < times; ++i) {
        text += piece;
    }
    return text;
}

} // namespace postwick::shipping::testdata
