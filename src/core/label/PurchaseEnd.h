#pragma once

namespace postwick::label {

// How a label purchase ended. Nothing else ends one.
enum class PurchaseEnd {
    // Recorded, and its label handed to the spooler (or through its print dialogs).
    Printed,
    // Recorded; what was not printed is said in words that last.
    RecordedUnprinted,
    // Bought, but its row was neither stored nor kept: the entry stays until a look-up records
    // the label.
    BoughtNotRecorded,
    // The carrier refused it: nothing was bought.
    Refused,
    // Its request never left (its entry could not be written).
    NotSent,
    // The carrier's list settled with nothing bought.
    NotBought,
    // Nothing was listed a minute after the lost answer: it may be bought again, but the entry
    // stays, looked up until it has settled.
    NotBoughtYet,
    // The carrier has not said: the parcel is not bought again until it has.
    Unknown,
    // A look-up found the label and recorded it.
    Found,
    // A look-up found its label bought and since refunded (or otherwise without a label).
    Refunded,
    // A look-up found only its entry: the label's row was stored before.
    AlreadyRecorded,
};

} // namespace postwick::label
