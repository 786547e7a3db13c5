/*
 * Builds the timeout message from the tool's file name and the limit in seconds, written without
 * trailing zeros.
 */
#include "core/platform/ToolTimedOut.h"

#include <filesystem>

namespace postwick::platform {

ToolTimedOut ToolTimedOut::after(const std::string& program, std::chrono::milliseconds limit)
{
    const auto millis = limit.count();
    std::string seconds = std::to_string(millis / 1000);
    if (millis % 1000 != 0) {
        // Adding 1000 pads the remainder to three digits: 1500 ms gives "1500", then "500",
        // trimmed to "5", so "1.5 s"; 2050 ms gives "05".
        std::string fraction = std::to_string(1000 + millis % 1000).substr(1);
        while (fraction.back() == '0') {
            fraction.pop_back();
        }
        seconds += "." + fraction;
    }
    return ToolTimedOut(std::filesystem::path(program).filename().string() + " did not finish within " + seconds +
                        " s");
}

} // namespace postwick::platform
