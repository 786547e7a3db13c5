#pragma once

#include <string_view>
#include <vector>

#include "core/shipping/PresetBox.h"

namespace postwick::shipping {

// The preset boxes the packaging menu offers first for USPS.
struct BuiltinBoxes {
    [[nodiscard]] static const std::vector<PresetBox>& all();
    // The first row with that id, or null.
    [[nodiscard]] static const PresetBox* find(std::string_view id);
};

} // namespace postwick::shipping
