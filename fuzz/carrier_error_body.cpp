// The body of a 4xx answer, turned into the lines the user reads.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/shipping/ShippoClient.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    (void)postwick::shipping::ShippoClient::prettyFieldErrors({reinterpret_cast<const char*>(data), size});
    return 0;
}
