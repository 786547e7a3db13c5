#pragma once

#include <filesystem>
#include <string>

#include "core/stores/ShipmentRecord.h"

namespace postwick::stores {

// A label purchase on its way to the carrier, kept in the journal from before the request
// leaves until its row is in the mailing log and its label with the spooler: if the program dies
// in between, the next start asks the carrier what became of the rate and records the label it
// finds, or says that a label recorded may not be printed.
struct RequestedLabel {
    std::string rateId;
    // The carrier-API key it was bought with ("" without one); the row says which mode.
    std::string keyName;
    // The buying token's fingerprint (ShippoKeys::fingerprint), never the token; empty in the
    // entries of older versions. Only that token can tell that nothing was bought.
    std::string keyFingerprint;
    // That it cannot be settled for now (the carrier could not be asked, or is still buying it)
    // has been said: it is said once.
    bool toldWaiting = false;
    // That it can no longer be checked (no key can ask the carrier about it, or the carrier
    // refuses to list it) has been said: it is said once, and its parcel may be bought again.
    bool toldUnchecked = false;
    // Its label went to the printer (its row could not be written): recovery records it as
    // printed, not as one to print.
    bool printed = false;
    // Its row is in the mailing log (or kept for it): only the print may be left undone. A run
    // that ends before the spooler has the label leaves it for the next start to say so.
    bool recorded = false;
    // Its page said it was not bought before the carrier's list had settled: the parcel may be
    // bought again meanwhile, and a label found later is said to be a possible second one.
    bool notBoughtYet = false;
    // The recipient's name as typed, for the words that tell the clerk about it.
    std::string recipientName;
    // Every field known before the purchase; dated when the request was sent.
    ShipmentRecord row;
    // Where the journal keeps it; not part of what is written.
    std::filesystem::path file;
};

} // namespace postwick::stores
