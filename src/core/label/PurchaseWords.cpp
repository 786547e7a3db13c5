/*
 * Turns how a purchase ended, and the exceptions met along the way, into the clerk's sentences
 * around the recipient's name. Failures are unwrapped and reworded before they are set into banner
 * and log texts. Storage errors are reduced to a cause without file names, and every Outcome
 * returned here is marked not ok.
 */
#include "core/label/PurchaseWords.h"

#include <cerrno>
#include <system_error>

#include "core/Error.h"
#include "core/shipping/CarrierWords.h"
#include "core/shipping/PurchaseIncomplete.h"
#include "core/shipping/ShippoError.h"

namespace postwick::label {

namespace {

// A sentence ends once.
std::string sentence(std::string text)
{
    // A full stop is added only when the text ends in none of . ! ?; an empty text stays empty, so
    // no lone period appears.
    if (!text.empty() && text.back() != '.' && text.back() != '!' && text.back() != '?') {
        text += '.';
    }
    return text;
}

} // namespace

Purchase::Outcome PurchaseWords::told(PurchaseEnd end, std::string_view name, std::string_view detail)
{
    const std::string label = "The label for " + std::string(name);
    switch (end) {
    case PurchaseEnd::Refused:
        // The carrier's detail is used as given only when it has words; otherwise a stock reason
        // is used, and sentence() closes either one.
        return {sentence(label + " was not bought: " +
                         (!shipping::CarrierWords::hasWords(detail)
                              ? std::string("the carrier refused it without saying why")
                              : std::string(detail))),
                false};
    case PurchaseEnd::NotSent:
        // detail here is notWritten()'s text, such as "the disk is full", set in parentheses; the
        // advice closes the sentence, so sentence() is not needed.
        return {label + " was not bought: Postwick cannot write to its data folder (" + std::string(detail) +
                    "). Free space, then buy again.",
                false};
    case PurchaseEnd::NotBought:
    // Both not-bought ends read the same, since the clerk may buy again after either.
    case PurchaseEnd::NotBoughtYet:
        return {label + " was not bought — you can buy it again.", false};
    case PurchaseEnd::Unknown:
        return {"The carrier has not said yet whether it bought the label for " + std::string(name) +
                    ". Postwick keeps asking it every few minutes, records the label in My Mailing Log if it was "
                    "bought, and says so; it is not bought again meanwhile.",
                false};
    case PurchaseEnd::Printed:
    case PurchaseEnd::RecordedUnprinted:
    case PurchaseEnd::BoughtNotRecorded:
    case PurchaseEnd::Found:
    case PurchaseEnd::Refunded:
    case PurchaseEnd::AlreadyRecorded:
        break;
    }
    // The ends with a label are told by the road that recorded it, with what became of its print.
    return {label + " was bought.", false};
}

std::string PurchaseWords::failure(const std::exception& error)
{
    // A purchase that may be bought carries the failure that stopped following it: that one is said.
    if (const auto* incomplete = dynamic_cast<const shipping::PurchaseIncomplete*>(&error)) {
        // The wrapped failure is rethrown to recover its type. A wrapped non-std exception is
        // swallowed, and then the wrapper itself is described below, as is a wrapper holding no
        // failure.
        try {
            if (incomplete->original()) {
                std::rethrow_exception(incomplete->original());
            }
        }
        catch (const std::exception& original) {
            // The recursion gives a wrapped carrier error the same wordless-body handling as an
            // unwrapped one.
            return failure(original);
        }
        catch (...) {
        }
    }
    if (const auto* carrier = dynamic_cast<const shipping::ShippoError*>(&error)) {
        // Only a description made of the body goes wordless with it: a rate limit says more.
        if (carrier->saysBody() && !shipping::CarrierWords::hasWords(carrier->text())) {
            // Status 0 is taken as no answer at all; a bare 502, for example, reads "the carrier
            // answered HTTP 502 without saying why".
            return carrier->status() == 0
                       ? "the carrier did not answer"
                       : "the carrier answered HTTP " + std::to_string(carrier->status()) + " without saying why";
        }
    }
    // Any other failure, and any carrier error whose body has words, keeps its own message.
    return error.what();
}

std::string PurchaseWords::notWritten(const std::exception& error)
{
    if (const auto* system = dynamic_cast<const SystemError*>(&error)) {
        const std::error_code& code = system->code();
        // Only the generic category's no-space and over-quota codes count as a full disk; any
        // other code, and any error that is not a SystemError, gets the hedged question.
        if (code.category() == std::generic_category() && (code.value() == ENOSPC || code.value() == EDQUOT)) {
            return "the disk is full";
        }
    }
    return "is the disk full?";
}

std::string PurchaseWords::entryNotWritten(std::string_view name, std::string_view detail)
{
    // Unlike told(NotSent), this keeps the system's own detail with its file names, for the error
    // log.
    return "The purchase of the label for " + std::string(name) + " did not start: its entry could not be written (" +
           std::string(detail) + ").";
}

Purchase::Outcome PurchaseWords::unprinted(std::string_view name, const Purchase::Outcome& recorded)
{
    // recorded.text follows the colon as is, so its own wording finishes the sentence.
    return {"The label for " + std::string(name) + " was bought but not printed: " + recorded.text, false};
}

std::string PurchaseWords::answerLost(std::string_view name, const std::exception& error)
{
    // failure() supplies the reworded cause inside the parentheses.
    return "The carrier's answer to the purchase of the label for " + std::string(name) + " was lost (" +
           failure(error) + "); Postwick is asking the carrier whether it bought it.";
}

} // namespace postwick::label
