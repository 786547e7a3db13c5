/*
 * Turns byte counts into a progress fraction clamped at 1, so 150 received of 100 expected gives
 * 1.0.
 */
#include "core/updates/DownloadProgress.h"

#include <algorithm>

namespace postwick::updates {

std::optional<double> downloadFraction(std::optional<std::int64_t> expected, std::optional<std::int64_t> received)
{
    if (!expected || *expected < 1 || !received) {
        return std::nullopt;
    }
    return std::min(static_cast<double>(*received) / static_cast<double>(*expected), 1.0);
}

} // namespace postwick::updates
