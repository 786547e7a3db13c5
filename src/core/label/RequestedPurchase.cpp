/*
 * Keeps the journal side of a purchase whose answer may be lost. An entry is written before the
 * request leaves, a failure is judged by whether the carrier may still have bought, and later
 * look-ups reduce the carrier's transactions for the entry's rate to findings. Those findings
 * decide which of the texts here goes to the error log and which desk notice is kept. Log texts
 * name the recipient with the invoice and the rate or transaction id, while desk texts use
 * PurchaseSubject's plain name.
 */
#include "core/label/RequestedPurchase.h"

#include <cstddef>
#include <map>
#include <utility>

#include "core/Error.h"
#include "core/label/Purchase.h"
#include "core/label/PurchaseSubject.h"
#include "core/platform/Clock.h"
#include "core/platform/TransportError.h"
#include "core/shipping/ShippoError.h"
#include "core/text/Case.h"

namespace postwick::label {

stores::RequestedLabel RequestedPurchase::entry(const PurchaseSnapshot& order, std::string keyName,
                                                const platform::Clock& clock)
{
    stores::RequestedLabel entry;
    // The rate id is what later look-ups match transactions against, and it also keys the desk
    // notices.
    entry.rateId = order.rate.objectId;
    entry.keyName = std::move(keyName);
    entry.recipientName = order.recipient.name;
    // Everything but what the transaction brings.
    entry.row = Purchase::record(order, shipping::ShippoTransaction{}, std::nullopt, std::nullopt, clock);
    return entry;
}

bool RequestedPurchase::mayHaveBought(const std::exception& failure)
{
    // A transport failure may have bought only when the request had already left.
    if (const auto* transport = dynamic_cast<const platform::TransportError*>(&failure)) {
        return transport->requestSent();
    }
    if (const auto* carrier = dynamic_cast<const shipping::ShippoError*>(&failure)) {
        // A server failure or no answer; a refusal (4xx, 429) or a failed purchase bought nothing.
        return carrier->kind() == shipping::ShippoError::Kind::Http &&
               (carrier->status() == 0 || carrier->status() >= 500);
    }
    // An answer that did not decode, or a request stopped on its way (quitting).
    return dynamic_cast<const DecodingError*>(&failure) != nullptr ||
           dynamic_cast<const CancelledError*>(&failure) != nullptr;
}

bool RequestedPurchase::settled(const stores::RequestedLabel& entry, std::chrono::system_clock::time_point now)
{
    // now - settleTime stays in range for any clock reading of this era; createdAt may not.
    return entry.row.createdAt <= now - settleTime;
}

namespace {

// How far a transaction got: a copy listed twice counts by the furthest. A label is a label
// whatever another copy of it says.
// Words set inside a sentence end without its full stop.
std::string clause(std::string_view words)
{
    // Trailing full stops and spaces are stripped, so "disk full. " becomes "disk full" before the
    // caller adds its own punctuation.
    while (!words.empty() && (words.back() == '.' || words.back() == ' ')) {
        words.remove_suffix(1);
    }
    return std::string(words);
}

// How the desk's words name the entry's purchase.
std::string named(const stores::RequestedLabel& entry)
{
    return PurchaseSubject::of(entry).plain;
}

// The ids the error log names the entry's purchase by, its invoice first: "(invoice 12345, rate r)".
std::string ids(const stores::RequestedLabel& entry, const std::string& id)
{
    // With no invoice only the id remains, as "(rate r)"; with invoice 12345 it is "(invoice
    // 12345, rate r)".
    return " (" + (entry.row.reference.empty() ? std::string() : "invoice " + entry.row.reference + ", ") + id + ")";
}

// Ranks statuses so a copy listed twice keeps its furthest: WAITING 0, QUEUED 1, ERROR 2, any
// other status 3, SUCCESS 4. Callers pass the status upper-cased.
int progress(const std::string& status)
{
    if (status == "WAITING") {
        return 0;
    }
    if (status == "QUEUED") {
        return 1;
    }
    if (status == "ERROR") {
        return 2;
    }
    if (status == "SUCCESS") {
        return 4;
    }
    // Refunded and the like: after the label was bought.
    return 3;
}

} // namespace

RequestedPurchase::Findings RequestedPurchase::findings(const stores::RequestedLabel& entry,
                                                        const std::vector<shipping::ShippoTransaction>& transactions,
                                                        bool listCut, bool settled, bool buyingToken,
                                                        const std::function<bool(const std::string&)>& logged)
{
    Findings found;
    bool pending = false;
    // The rate's transactions, each once by id, in the order first listed.
    std::vector<shipping::ShippoTransaction> ofRate;
    std::map<std::string, std::size_t> index;
    for (const shipping::ShippoTransaction& transaction : transactions) {
        // Statuses are compared upper-cased, so a lower-case status counts the same.
        const std::string status = text::asciiUpper(transaction.status);
        if (!transaction.rate || transaction.rate->empty()) {
            // Listed for this rate, a purchase that names none cannot be ruled out as this one.
            pending = pending || status == "SUCCESS" || status == "QUEUED" || status == "WAITING";
            continue;
        }
        // A list that ignored its filter holds other parcels' labels; their copies say nothing
        // of this rate's.
        if (*transaction.rate != entry.rateId) {
            continue;
        }
        // Copies without an id cannot be merged, so each one is kept by itself.
        if (transaction.objectId.empty()) {
            ofRate.push_back(transaction);
            continue;
        }
        // try_emplace records the slot the first copy takes. A later copy of the same id replaces
        // it only when its status ranks further: QUEUED then SUCCESS keeps SUCCESS, and SUCCESS
        // then QUEUED also keeps SUCCESS.
        const auto [at, first] = index.try_emplace(transaction.objectId, ofRate.size());
        if (first) {
            ofRate.push_back(transaction);
        }
        else if (progress(status) > progress(text::asciiUpper(ofRate[at->second].status))) {
            ofRate[at->second] = transaction;
        }
    }
    for (const shipping::ShippoTransaction& transaction : ofRate) {
        const std::string status = text::asciiUpper(transaction.status);
        if (status == "SUCCESS" && !transaction.objectId.empty()) {
            // A label already in the log by its transaction id only marks the entry recorded; one
            // not yet logged goes into bought, to be recorded.
            if (logged(transaction.objectId)) {
                found.recorded = true;
            }
            else {
                found.bought.push_back(transaction);
            }
        }
        else if (status == "SUCCESS" || status == "QUEUED" || status == "WAITING") {
            pending = true;
        }
        else if (status == "ERROR") {
            // When several copies have errored, the text of the last one listed is kept.
            found.refused = transaction.failureText();
        }
        else {
            // Every other status, refunded and the like, is a purchase without a printable label.
            found.notPrintable.push_back(transaction);
        }
    }
    found.inProgress = pending;
    found.listCut = listCut;
    // A copy still in progress, or a cut list, outweighs everything else. Nothing is concluded and
    // the carrier is asked again; stuck is set only when the entry has also settled.
    if (pending || listCut) {
        found.askAgain = true;
        found.stuck = pending && settled;
        found.recorded = false;
        found.refused.reset();
        found.notPrintable.clear();
        return found;
    }
    // A found or already logged label outweighs a refusal on any other copy.
    if (!found.bought.empty() || found.recorded) {
        found.refused.reset();
        return found;
    }
    // Without the buying key, an empty or refusal-only list proves nothing, so no negative finding
    // is kept.
    if (!buyingToken) {
        // Another key sees another account's list, or a part of it.
        found.askAgain = true;
        found.unchecked = true;
        found.refused.reset();
        found.notPrintable.clear();
        return found;
    }
    // With the buying key, a refusal or an unprintable copy is the answer.
    if (found.refused || !found.notPrintable.empty()) {
        return found;
    }
    // An empty list means nothing bought only once the entry has settled; before that, the carrier
    // is asked again.
    found.nothingBought = settled;
    found.askAgain = !settled;
    return found;
}

std::string RequestedPurchase::Findings::why() const
{
    // The checks follow the order in which findings() sets the flags: in progress first, then a
    // cut list.
    if (inProgress) {
        return "the carrier is still buying it";
    }
    if (listCut) {
        return "the carrier's list of its purchases was cut short";
    }
    return "the carrier has not listed it yet";
}

stores::ShipmentRecord RequestedPurchase::record(const stores::RequestedLabel& entry,
                                                 const shipping::ShippoTransaction& transaction,
                                                 std::optional<std::string> label,
                                                 std::optional<std::string> customsPDF)
{
    // The copy starts from the row written with the entry, so the form's fields survive and only
    // the transaction's data and files are applied.
    stores::ShipmentRecord record = entry.row;
    Purchase::applyTransaction(record, transaction, std::move(label), std::move(customsPDF));
    return record;
}

std::string RequestedPurchase::foundNotice(std::string_view subject, bool earlierRun, bool printed)
{
    // The printed flag picks the ending, and earlierRun picks between "bought after all" and
    // "bought before Postwick closed".
    const std::string tail = printed ? " was found and recorded, already printed."
                                     : " was found and recorded — print it from My Mailing Log.";
    if (!earlierRun) {
        return "The label for " + std::string(subject) + " was bought after all: it" + tail;
    }
    return "A label for " + std::string(subject) + " bought before Postwick closed" + tail;
}

bool RequestedPurchase::mayBeBoughtTwice(const stores::RequestedLabel& entry)
{
    return entry.notBoughtYet || entry.toldUnchecked;
}

Purchase::Outcome RequestedPurchase::foundOutcome(const stores::RequestedLabel& entry, bool earlierRun, bool printed)
{
    // An entry that was said not bought, or could not be checked, may have been bought a second
    // time. Its text therefore asks for a refund and is never ok, even when printed.
    if (mayBeBoughtTwice(entry)) {
        return {"The label for " + named(entry) + " was bought after all; it is recorded in My Mailing Log" +
                    (printed ? " and was printed" : ", not printed — print it from there") +
                    ". If you bought it again, refund one from My Mailing Log.",
                false};
    }
    // Otherwise ok follows printed, so only a printed label reads as a success.
    return {foundNotice(named(entry), earlierRun, printed), printed};
}

stores::DeskNotice RequestedPurchase::foundWord(const stores::RequestedLabel& entry, const std::string& transactionId,
                                                bool earlierRun, bool printed)
{
    const Purchase::Outcome outcome = foundOutcome(entry, earlierRun, printed);
    stores::DeskNotice word = PurchaseSubject::of(entry).notice(entry.rateId, outcome.text, outcome.ok);
    // The notice keeps the transaction id, and printedText holds the same words as they read with
    // the label printed.
    if (mayBeBoughtTwice(entry)) {
        // Printed, it still asks for a refund of one: only that ends it.
        word.row = transactionId;
        word.printedText = printed ? outcome.text : foundOutcome(entry, earlierRun, true).text;
    }
    else if (!printed) {
        word.row = transactionId;
    }
    return word;
}

std::string RequestedPurchase::checkingText(std::string_view recipientName)
{
    return "The carrier may have bought the label for " + std::string(recipientName) +
           " — Postwick is checking. Don't buy it again yet.";
}

std::string RequestedPurchase::waitsForCheckText(std::string_view pressedName, std::string_view checkedName)
{
    return "Nothing was bought for " + std::string(pressedName) +
           ": Buy & Print waits until Postwick knows whether the label for " + std::string(checkedName) +
           " was bought — press it again then.";
}

std::string RequestedPurchase::foundAtOnceText(const stores::RequestedLabel& entry,
                                               const shipping::ShippoTransaction& transaction)
{
    // ids() puts the invoice ahead of the transaction id for the log.
    return "The label for " + entry.recipientName + ids(entry, "transaction " + transaction.objectId) +
           " whose answer was lost was found at the carrier and is recorded and printed as usual.";
}

std::string RequestedPurchase::stoppedAtQuitText(const stores::RequestedLabel& entry, bool listedNothing)
{
    // listedNothing chooses between not listed yet and not known yet.
    return "The label for " + entry.recipientName + ids(entry, "rate " + entry.rateId) + " whose answer was lost " +
           (listedNothing ? "was not listed at the carrier yet" : "was not known at the carrier yet") +
           " when Postwick closed; Postwick looks it up again at the next start and records it if it was bought.";
}

std::string RequestedPurchase::foundEntry(const stores::RequestedLabel& entry,
                                          const shipping::ShippoTransaction& transaction, bool earlierRun,
                                          const std::optional<std::string>& labelFailure)
{
    std::string text = "The label for " + entry.recipientName + ids(entry, "transaction " + transaction.objectId) +
                       (earlierRun ? " bought before Postwick closed" : " whose answer was lost") +
                       " was found at the carrier and recorded in My Mailing Log" +
                       (entry.printed ? ", already printed" : ", not printed");
    // A download failure replaces every other ending, the double-purchase warning included.
    if (labelFailure) {
        return text + ". Its label could not be downloaded (" + *labelFailure +
               "): get it from the carrier's label history.";
    }
    // notBoughtYet is checked before toldUnchecked, so an entry with both flags gets the
    // not-bought warning.
    if (entry.notBoughtYet) {
        return text + ". It had been said not bought: if it was bought again, refund one from My Mailing Log.";
    }
    if (entry.toldUnchecked) {
        return text + ". It had been said it could not be checked: if it was bought again, refund one from My "
                      "Mailing Log.";
    }
    return text + (entry.printed ? "." : " — print it from My Mailing Log.");
}

namespace {

constexpr std::string_view printCutWords = " is recorded in My Mailing Log but may not be printed: Postwick closed "
                                           "while printing it. If it did not come out, print it from My Mailing Log.";
constexpr std::string_view printCutBothWords =
    " are recorded in My Mailing Log but may not be printed: Postwick closed while printing them. If they did not "
    "come out, print them from My Mailing Log: the label with Reprint, the commercial invoice with Customs Docs.";
constexpr std::string_view printCutInvoiceWords =
    " may not be printed: Postwick closed while printing it. If it did not come out, print it from My Mailing Log "
    "with Customs Docs.";

// The line of a cut print, of the purchase as `subject` names it.
std::string printCutLine(const std::string& subject, bool invoice)
{
    // With an invoice, the plural line names both documents and the button that prints each one.
    return invoice ? "The label and the FedEx commercial invoice for " + subject + std::string(printCutBothWords)
                   : "The label for " + subject + std::string(printCutWords);
}

} // namespace

std::string RequestedPurchase::printCutText(const stores::RequestedLabel& entry, const stores::ShipmentRecord& row)
{
    // The transaction id comes from the entry's own row, and the row passed in only decides
    // whether the invoice is named.
    return printCutLine(entry.recipientName + ids(entry, "transaction " + entry.row.transactionID),
                        Purchase::printsCarrierInvoice(row));
}

stores::DeskNotice RequestedPurchase::printCutWord(const stores::RequestedLabel& entry,
                                                   const stores::ShipmentRecord& row)
{
    const bool invoice = Purchase::printsCarrierInvoice(row);
    stores::DeskNotice word =
        PurchaseSubject::of(entry).notice(entry.rateId, printCutLine(named(entry), invoice), false);
    // It asks for the row's documents: printing them from My Mailing Log is what it asked.
    word.row = entry.row.transactionID;
    // With an invoice, the notice also carries a label-only line and an invoice-only line, each
    // naming the purchase by its plain name.
    if (invoice) {
        word.documents = stores::DeskNotice::Documents{
            .labelLeftText = printCutLine(named(entry), false),
            .customsLeftText = "The FedEx commercial invoice for " + named(entry) + std::string(printCutInvoiceWords),
        };
    }
    return word;
}

std::string RequestedPurchase::printCutRefundedText(const stores::RequestedLabel& entry)
{
    return "The label for " + entry.recipientName + ids(entry, "transaction " + entry.row.transactionID) +
           " was being printed when Postwick closed, after its refund was asked for in My Mailing Log: it is not to "
           "be printed. If it came out, don't use it.";
}

std::string RequestedPurchase::nothingBoughtText(const stores::RequestedLabel& entry, bool earlierRun)
{
    // earlierRun tells a purchase cut off by closing apart from one whose answer was lost.
    return "The label for " + entry.recipientName + ids(entry, "rate " + entry.rateId) + " " +
           (earlierRun ? "that was being bought when Postwick closed" : "whose answer was lost") +
           " was not bought: the carrier has no purchase of that rate.";
}

std::string RequestedPurchase::stuckText(const stores::RequestedLabel& entry)
{
    return "The label for " + entry.recipientName + ids(entry, "rate " + entry.rateId) +
           " is still being bought at the carrier long after it was asked for. Postwick asks again at each "
           "start; look for it in the carrier's label history.";
}

std::string RequestedPurchase::notPrintableText(const stores::RequestedLabel& entry,
                                                const shipping::ShippoTransaction& transaction)
{
    return "The label for " + entry.recipientName + ids(entry, "transaction " + transaction.objectId) +
           " was bought but is " + transaction.status + " at the carrier; it was not recorded.";
}

std::string RequestedPurchase::uncheckedText(const stores::RequestedLabel& entry, std::string_view why)
{
    return "The label for " + entry.recipientName + ids(entry, "rate " + entry.rateId) +
           " could not be checked: " + clause(why) +
           ". Look for it in the carrier's label history before buying it again; Postwick records it here if it "
           "finds it later.";
}

std::string RequestedPurchase::noKeyOfMode(bool testMode)
{
    // With testMode false this reads "no carrier-API key of its mode (live) is left", with no full
    // stop, since it is set inside a sentence.
    return std::string("no carrier-API key of its mode (") + (testMode ? "test" : "live") + ") is left";
}

std::string RequestedPurchase::listRefused(std::string_view words)
{
    // The carrier's words go in parentheses, without their closing stop.
    return "the carrier refuses to list its purchases (" + clause(words) + ")";
}

std::string RequestedPurchase::notAsked(std::string_view words)
{
    return "the carrier could not be asked (" + clause(words) + ")";
}

std::string RequestedPurchase::unsettledText(const stores::RequestedLabel& entry, std::string_view why)
{
    // This is the log form, with ids; unsettledNotice below is the desk form, which uses the plain
    // name and drops the ids.
    return "The label for " + entry.recipientName + ids(entry, "rate " + entry.rateId) +
           " that was being bought when Postwick closed may already be bought, and the carrier has not said yet: " +
           clause(why) +
           ". Postwick keeps asking every few minutes and says here what became of it; it is not bought again "
           "meanwhile.";
}

std::string RequestedPurchase::unsettledNotice(const stores::RequestedLabel& entry, std::string_view why)
{
    // The desk form tells the clerk not to buy again, whereas the log form explains that the
    // carrier keeps being asked.
    return "The label for " + named(entry) + " may already be bought; the carrier has not said yet: " + clause(why) +
           ". Don't buy it again — Postwick keeps asking.";
}

std::string RequestedPurchase::uncheckedNotice(const stores::RequestedLabel& entry, std::string_view why)
{
    // The desk form carries no ids, only the plain name and the cause with its stop removed.
    return "The label for " + named(entry) + " can no longer be checked: " + clause(why) +
           ". Look for it in the carrier's label history before buying it again.";
}

std::string RequestedPurchase::stuckNotice(const stores::RequestedLabel& entry)
{
    return "The label for " + named(entry) +
           " is still being bought at the carrier long after it was asked for. Look for it in the carrier's label "
           "history before buying it again.";
}

std::string RequestedPurchase::nothingBoughtNotice(const stores::RequestedLabel& entry)
{
    // This is the desk counterpart of nothingBoughtText and invites buying again.
    return "The label for " + named(entry) +
           " was not bought: the carrier has no purchase of it. Buy it again if it is still to go.";
}

std::string RequestedPurchase::notPrintableNotice(const stores::RequestedLabel& entry,
                                                  const shipping::ShippoTransaction& transaction)
{
    // The status is lower-cased for the desk, so REFUNDED reads "refunded".
    return "The label for " + named(entry) + " was bought but is " + text::asciiLower(transaction.status) +
           " at the carrier, so there is no label to print. Buy it again if it is still to go.";
}

} // namespace postwick::label
