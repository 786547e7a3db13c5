/*
 * Builds the two names the desk's words give a purchase from its recipient, invoice reference and
 * time, and wraps a notice text together with both names so the desk can choose between them. The
 * journal-entry form dates the purchase by its row's creation time.
 */
#include "core/label/PurchaseSubject.h"

#include <utility>

#include "core/stores/ShipmentRecord.h"
#include "core/text/Dates.h"

namespace postwick::label {

PurchaseSubject PurchaseSubject::of(std::string_view recipientName, std::string_view reference,
                                    std::chrono::system_clock::time_point when)
{
    // The time uses the row listing's own pattern and the current locale, so it reads as the log
    // shows it.
    const std::string time =
        text::formatDate(when, stores::ShipmentRecord::listedDatePattern, text::DateLocale::Current);
    const std::string name(recipientName);
    if (reference.empty()) {
        // Nothing else tells two purchases for the recipient apart.
        const std::string named = name + " (" + time + ")";
        // Both forms are the same timed text.
        return {named, named};
    }
    const std::string invoice = "invoice " + std::string(reference);
    // With reference 12345, plain is "Name (invoice 12345)" and timed is "Name (invoice 12345;
    // time)".
    return {name + " (" + invoice + ")", name + " (" + invoice + "; " + time + ")"};
}

PurchaseSubject PurchaseSubject::of(const stores::RequestedLabel& entry)
{
    return of(entry.recipientName, entry.row.reference, entry.row.createdAt);
}

stores::DeskNotice PurchaseSubject::notice(std::string key, std::string text, bool ok) const
{
    stores::DeskNotice said;
    said.key = std::move(key);
    said.text = std::move(text);
    said.ok = ok;
    said.subject = plain;
    said.timedSubject = timed;
    return said;
}

} // namespace postwick::label
