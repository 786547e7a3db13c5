#include "core/label/HandedOverPurchase.h"

#include <utility>

namespace postwick::label {

namespace {

// "PDF label and commercial invoice", and whether more than one document is meant.
std::pair<std::string, bool> documents(HandedOverPurchase::Unprinted unprinted)
{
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

std::string boughtBefore(std::string_view recipientName)
{
    return "The label for " + std::string(recipientName) + " bought before Sign Out";
}

} // namespace

std::string HandedOverPurchase::unprintedNote(Unprinted unprinted)
{
    if (!unprinted.label && !unprinted.invoice) {
        return "";
    }
    const auto [what, several] = documents(unprinted);
    return " Its " + what + reprintAdvice(several);
}

std::string HandedOverPurchase::unprintedEntry(std::string_view recipientName,
                                               const std::optional<std::string>& trackingNumber, Unprinted unprinted)
{
    const auto [what, several] = documents(unprinted);
    const std::string tracking =
        trackingNumber && !trackingNumber->empty() ? " (tracking " + *trackingNumber + ")" : "";
    return "The " + what + " for " + std::string(recipientName) + tracking + " bought before Sign Out" +
           reprintAdvice(several);
}

Purchase::Outcome HandedOverPurchase::notice(std::string_view recipientName, bool recorded, bool sentToPrinter,
                                             std::string_view notes)
{
    std::string text = recorded ? boughtBefore(recipientName) + " is recorded in My Mailing Log."
                                : "The label for " + std::string(recipientName) + " was bought before Sign Out.";
    if (sentToPrinter) {
        text += " It was sent to the printer.";
    }
    text += notes;
    return {text, recorded && sentToPrinter && notes.empty()};
}

Purchase::Outcome HandedOverPurchase::unprintedNotice(std::string_view recipientName, const Purchase::Outcome& recorded)
{
    return {boughtBefore(recipientName) + " was not printed: " + recorded.text, false};
}

} // namespace postwick::label
