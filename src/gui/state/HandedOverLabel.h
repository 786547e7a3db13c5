#pragma once

#include <string>

namespace postwick::gui::state {

// A label bought by a purchase that its page handed over when Sign Out took the page away: what
// the New Label page open now is told, and the reference it was bought under.
struct HandedOverLabel {
    std::string reference;
    std::string notice;
    // The notice is a plain success (else it asks for attention).
    bool ok = false;

    friend bool operator==(const HandedOverLabel&, const HandedOverLabel&) = default;
};

} // namespace postwick::gui::state
