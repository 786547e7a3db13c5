// The installation's configuration file, read at start, and what is built from it at once:
// the carrier client's API root and the company-name conversions of every rating request.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/Error.h"
#include "core/platform/DeploymentConfig.h"
#include "core/shipping/CompanySanitizer.h"
#include "support/ScratchFolder.h"

namespace platform = postwick::platform;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const postwick::fuzz::ScratchFolder folder;
    folder.clear();
    const auto file = folder.write("postwick-config.json", {reinterpret_cast<const char*>(data), size});
    platform::DeploymentConfig config;
    try {
        config = platform::DeploymentConfig::load(file);
    }
    catch (const postwick::Error&) {
        // Reported to the user; the program carries on with the defaults.
        return 0;
    }
    (void)config.problems();
    (void)postwick::shipping::CompanySanitizer::sanitize("Gold & Silver Coins Store Inc.", config.storeNameConversions);
    return 0;
}
