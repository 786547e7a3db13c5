#pragma once

#include <string>

namespace postwick::portal {

// One key press as the scanner listener weighs it.
struct ScanKey {
    std::string characters; // what the key types, UTF-8; may be empty
    bool finishing = false; // Return or Enter
    bool shortcut = false;  // held with Command, Control or Function
};

} // namespace postwick::portal
