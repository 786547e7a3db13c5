#pragma once

#include <string>

namespace postwick::gui::state {

// A purchase whose page was taken away (Sign Out, or a quit) while it ran, and has ended: what
// the desk is told, and the reference a label was bought under.
struct HandedOverLabel {
    // The purchase (its rate), which the desk's notice about it is kept under.
    std::string purchase;
    std::string reference;
    std::string notice;
    // The notice is a plain success (else it asks for attention).
    bool ok = false;
    // How the notice names the purchase, plainly and with its time (stores::DeskNotice).
    std::string subject;
    std::string timedSubject;
    // The recorded row (its transaction) whose print from My Mailing Log the notice asks for.
    std::string row;

    friend bool operator==(const HandedOverLabel&, const HandedOverLabel&) = default;
};

} // namespace postwick::gui::state
