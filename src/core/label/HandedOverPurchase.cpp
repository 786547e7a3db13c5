/*
 * Composes the texts about a label purchase that ended after Sign Out or a quit took its page
 * away. documents and reprintAdvice choose singular or plural wording from which FedEx documents
 * stayed unprinted. before and boughtBefore name the moment. The public methods join these pieces
 * into a note, an error-log entry or a banner Outcome, and no state is shared between calls.
 */
#include "core/label/HandedOverPurchase.h"

#include <utility>

namespace postwick::label {

namespace {

// "PDF label and commercial invoice", and whether more than one document is meant.
std::pair<std::string, bool> documents(HandedOverPurchase::Unprinted unprinted)
{
    // Both flags give the plural pair. With one flag set, that document is named in the singular.
    if (unprinted.label && unprinted.invoice) {
        return {"PDF label and commercial invoice", true};
    }
    return {unprinted.label ? "PDF label" : "commercial invoice", false};
}

std::string reprintAdvice(bool several)
{
    return several ? " were not printed — reprint them from My Mailing Log."
                   : " was not printed — reprint it from My Mailing Log.";
}

std::string before(HandedOverPurchase::Moment moment)
{
    return moment == HandedOverPurchase::Moment::Quit ? " bought before Postwick closed" : " bought before Sign Out";
}

std::string boughtBefore(std::string_view recipientName, HandedOverPurchase::Moment moment)
{
    return "The label for " + std::string(recipientName) + before(moment);
}

} // namespace

std::string HandedOverPurchase::unprintedNote(Unprinted unprinted)
{
    // Nothing unprinted gives an empty note, so callers can append the result unconditionally.
    if (!unprinted.label && !unprinted.invoice) {
        return "";
    }
    const auto [what, several] = documents(unprinted);
    return " Its " + what + reprintAdvice(several);
}

std::string HandedOverPurchase::unprintedEntry(std::string_view recipientName,
                                               const std::optional<std::string>& trackingNumber, Unprinted unprinted,
                                               Moment moment, bool recorded)
{
    const auto [what, several] = documents(unprinted);
    // Tracking appears only when present and non-empty, for example " (tracking 1Z999)".
    const std::string tracking =
        trackingNumber && !trackingNumber->empty() ? " (tracking " + *trackingNumber + ")" : "";
    const std::string named = "The " + what + " for " + std::string(recipientName) + tracking;
    // After a quit the entry says whether the row was recorded instead of naming the moment. For
    // example, recorded with both documents: "… were recorded but not printed — reprint them from
    // My Mailing Log."
    if (moment == Moment::Quit) {
        const std::string how =
            recorded ? " recorded but not printed — reprint " : " bought but not printed — reprint ";
        return named + (several ? " were" + how + "them" : " was" + how + "it") + " from My Mailing Log.";
    }
    return named + before(moment) + reprintAdvice(several);
}

Purchase::Outcome HandedOverPurchase::notice(std::string_view recipientName, bool recorded, bool sentToPrinter,
                                             std::string_view notes, Moment moment)
{
    // before() begins with " bought before", so the unrecorded branch reads "The label for X was
    // bought before Sign Out."
    std::string text = recorded ? boughtBefore(recipientName, moment) + " is recorded in My Mailing Log."
                                : "The label for " + std::string(recipientName) + " was" + before(moment) + ".";
    if (sentToPrinter) {
        text += " It was sent to the printer.";
    }
    text += notes;
    // The banner is green only when the row is recorded, the label was sent to the printer and no
    // notes were added; any one missing makes it not ok.
    return {text, recorded && sentToPrinter && notes.empty()};
}

std::string HandedOverPurchase::stillBeingBought(std::string_view recipientName)
{
    return "A label for " + std::string(recipientName) +
           " is still being bought — Postwick says here what became of it; it is not bought twice.";
}

std::string HandedOverPurchase::stillAsking(std::string_view recipientName)
{
    return "The label for " + std::string(recipientName) +
           " may already be bought — Postwick is still asking the carrier and records it if it was. It is not bought "
           "again until the carrier has said.";
}

Purchase::Outcome HandedOverPurchase::unprintedNotice(std::string_view recipientName, const Purchase::Outcome& recorded,
                                                      Moment moment)
{
    // Prefixes the banner the page would have shown with the recipient and the moment, and is
    // never green.
    return {boughtBefore(recipientName, moment) + " was not printed: " + recorded.text, false};
}

} // namespace postwick::label
