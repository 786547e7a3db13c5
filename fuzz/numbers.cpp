// Numbers from outside (mail-log amounts and weights, typed values): read in the C locale,
// then formatted as the program shows them.
#include "core/text/Numbers.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace text = postwick::text;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    // The first byte picks how many decimals to show.
    const int decimals = static_cast<int>(static_cast<std::int8_t>(data[0]));
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    const auto strict = text::parseDouble(input);
    const auto lenient = text::parseCDouble(input);
    const auto integer = text::parseInteger(input);
    // The strict reading accepts a subset of what strtod reads, with the same value.
    if (strict && (!lenient || *lenient != *strict)) {
        std::abort();
    }
    if (integer && (!strict || *strict != static_cast<double>(*integer))) {
        std::abort();
    }
    for (const auto& value : {strict, lenient}) {
        if (value) {
            (void)text::formatFixed(*value, decimals);
            (void)text::formatGeneral(*value);
            (void)text::toInteger(*value);
        }
    }
    return 0;
}
