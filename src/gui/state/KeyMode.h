#pragma once

namespace postwick::gui::state {

// What the active carrier-API key is.
enum class KeyMode {
    None, // no active key: labels count as test labels
    Test,
    Live,
};

} // namespace postwick::gui::state
