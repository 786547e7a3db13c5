#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/platform/DeploymentConfig.h"

namespace postwick::shipping {

// Shortens the words of a company name that name valuable goods to their initial before the
// name goes on a label ("Gold Coins Inc." → "G C Inc.").
struct CompanySanitizer {
    // `storeNames` are the installation's online-store conversions (DeploymentConfig),
    // applied first, case-insensitively, in order.
    [[nodiscard]] static std::string sanitize(std::string_view company,
                                              std::span<const platform::StoreNameConversion> storeNames);
};

} // namespace postwick::shipping
