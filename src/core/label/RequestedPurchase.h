#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/label/Purchase.h"
#include "core/label/PurchaseSnapshot.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/stores/DeskNotices.h"
#include "core/stores/RequestedLabel.h"
#include "core/stores/ShipmentRecord.h"

namespace postwick::platform {
class Clock;
}

namespace postwick::label {

// A purchase whose row is not stored (its program died, or its answer was lost): what the
// journal keeps of it before the request leaves, and what the carrier's transactions of its
// rate say afterwards.
struct RequestedPurchase final {
    // Well past the purchase's own limits (a minute for the request, its ten status reads with
    // theirs): a rate with no transaction by then was not bought.
    static constexpr std::chrono::hours settleTime{1};

    // The entry for the order about to be bought with the named key, dated now.
    [[nodiscard]] static stores::RequestedLabel entry(const PurchaseSnapshot& order, std::string keyName,
                                                      const platform::Clock& clock);

    // Whether a purchase that failed so may still have bought its label (the request reached
    // the carrier, and no answer said it failed): its entry stays for the look-up.
    [[nodiscard]] static bool mayHaveBought(const std::exception& failure);

    // Whether the entry is older than the settle time by `now`; a date out of the clock's
    // range is compared, never subtracted.
    [[nodiscard]] static bool settled(const stores::RequestedLabel& entry, std::chrono::system_clock::time_point now);

    // What the carrier's transactions of the entry's rate come to. A rate is bought by one press
    // only, so everything the carrier lists for it is that one entry's.
    struct Findings {
        // Labels bought and not in the log yet: each gets its row.
        std::vector<shipping::ShippoTransaction> bought;
        // A label of the rate is in the log already: its row was stored, only its entry was left.
        bool recorded = false;
        // Still being bought, a list cut short, or too early to say that nothing was: ask again later.
        bool askAgain = false;
        // A purchase still in progress after the settle time: said once, the entry stays.
        bool stuck = false;
        // Nothing was bought, and nothing will be: the entry goes with an error-log entry.
        bool nothingBought = false;
        // The carrier refused the purchase: its words. The entry goes.
        std::optional<std::string> refused;
        // Bought and since refunded (or otherwise no label to print): not recorded, said once.
        std::vector<shipping::ShippoTransaction> notPrintable;
        // Only the buying token can tell that nothing was bought: asked with another, nothing
        // but a label found counts.
        bool unchecked = false;
        // Why the carrier's word is not final yet: a purchase of the rate still in progress, or
        // a list cut short (else nothing is listed yet).
        bool inProgress = false;
        bool listCut = false;

        // That reason, in words.
        [[nodiscard]] std::string why() const;
    };
    // `listCut`: the client stopped at its page limit. `settled`: no purchase of the rate can
    // still be on its way. `buyingToken`: asked with the token the entry was bought with.
    // `logged`: whether the mailing log holds that transaction. A transaction listed twice
    // counts once; one of another rate (a list that ignored its filter) not at all; a live
    // purchase that names no rate keeps the question open.
    [[nodiscard]] static Findings findings(const stores::RequestedLabel& entry,
                                           const std::vector<shipping::ShippoTransaction>& transactions, bool listCut,
                                           bool settled, bool buyingToken,
                                           const std::function<bool(const std::string&)>& logged);

    // The row of a label found for the entry: the entry's fields, then the transaction's.
    [[nodiscard]] static stores::ShipmentRecord record(const stores::RequestedLabel& entry,
                                                       const shipping::ShippoTransaction& transaction,
                                                       std::optional<std::string> label,
                                                       std::optional<std::string> customsPDF);

    // What the New Label page says about a label found and recorded: bought by an earlier run,
    // or by this one after its answer was lost; already printed, or to print; or said not bought
    // before it was found (then the clerk may have bought it again). Green only when printed.
    // `subject`: the purchase as the desk's words name it (PurchaseSubject).
    [[nodiscard]] static std::string foundNotice(std::string_view subject, bool earlierRun = true,
                                                 bool printed = false);
    [[nodiscard]] static Purchase::Outcome foundOutcome(const stores::RequestedLabel& entry, bool earlierRun,
                                                        bool printed);
    // The desk's line of it, kept under the entry's rate: one that asks to print the row, or to
    // refund one of two, names the row's transaction, whose print or refund from My Mailing Log
    // is what it asked.
    [[nodiscard]] static stores::DeskNotice foundWord(const stores::RequestedLabel& entry,
                                                      const std::string& transactionId, bool earlierRun, bool printed);
    // The lasting error-log text of a label found and recorded.
    [[nodiscard]] static std::string foundEntry(const stores::RequestedLabel& entry,
                                                const shipping::ShippoTransaction& transaction, bool earlierRun,
                                                const std::optional<std::string>& labelFailure);
    // A label recorded by a run that ended before the spooler had it, which may have printed or
    // not: for the error log (with its transaction) and for the desk. `row`: the purchase's row;
    // a FedEx parcel abroad has its commercial invoice to print as well.
    [[nodiscard]] static std::string printCutText(const stores::RequestedLabel& entry,
                                                  const stores::ShipmentRecord& row);
    // The desk's line asks for the row's documents, so that printing each from My Mailing Log
    // (Reprint, Customs Docs) takes it off the line, and the last one ends it.
    [[nodiscard]] static stores::DeskNotice printCutWord(const stores::RequestedLabel& entry,
                                                         const stores::ShipmentRecord& row);
    // The same, of a row refunded (or whose refund was asked for) from My Mailing Log meanwhile:
    // nothing of it is to be printed, and the error log says so.
    [[nodiscard]] static std::string printCutRefundedText(const stores::RequestedLabel& entry);
    // The error-log text of an entry whose rate was never bought.
    [[nodiscard]] static std::string nothingBoughtText(const stores::RequestedLabel& entry, bool earlierRun = true);
    // Still being bought after the settle time.
    [[nodiscard]] static std::string stuckText(const stores::RequestedLabel& entry);
    // Bought, and now in a state that gives no label (refunded).
    [[nodiscard]] static std::string notPrintableText(const stores::RequestedLabel& entry,
                                                      const shipping::ShippoTransaction& transaction);
    // Can no longer be checked, and why: it is said, then its parcel may be bought again.
    static constexpr std::string_view keyGone = "the carrier-API key it was bought with is gone";
    [[nodiscard]] static std::string uncheckedText(const stores::RequestedLabel& entry, std::string_view why = keyGone);
    // Why: every key left is of the other mode (the desk went live, say).
    [[nodiscard]] static std::string noKeyOfMode(bool testMode);
    // Why: the carrier refuses the list for good, in its words.
    [[nodiscard]] static std::string listRefused(std::string_view words);
    // Why: no key that reads is the one it was bought with, and a listed key cannot be read.
    static constexpr std::string_view buyingKeyUnread =
        "Postwick cannot read a carrier-API key in the keyring, which may be the one it was bought with (is the "
        "keyring locked?)";
    // Why: the carrier could not be asked this time, in the failure's words.
    [[nodiscard]] static std::string notAsked(std::string_view words);
    // An earlier run's purchase a look-up could not settle, and why: said once, the parcel held.
    [[nodiscard]] static std::string unsettledText(const stores::RequestedLabel& entry, std::string_view why);

    // What the desk's notices say of the same, by the recipient and the invoice (PurchaseSubject)
    // and short enough to read at a glance; the rate's id stays in the error log.
    [[nodiscard]] static std::string unsettledNotice(const stores::RequestedLabel& entry, std::string_view why);
    [[nodiscard]] static std::string uncheckedNotice(const stores::RequestedLabel& entry,
                                                     std::string_view why = keyGone);
    [[nodiscard]] static std::string stuckNotice(const stores::RequestedLabel& entry);
    [[nodiscard]] static std::string nothingBoughtNotice(const stores::RequestedLabel& entry);
    [[nodiscard]] static std::string notPrintableNotice(const stores::RequestedLabel& entry,
                                                        const shipping::ShippoTransaction& transaction);
    // The page may have let the parcel be bought again before this entry's label was found: it
    // was said not bought yet, or said unable to be checked.
    [[nodiscard]] static bool mayBeBoughtTwice(const stores::RequestedLabel& entry);

    // The words of a purchase of this run whose answer was lost.
    [[nodiscard]] static std::string checkingText(std::string_view recipientName);
    // Buy & Print pressed for another parcel while the page's last press is being checked: the
    // page buys one label at a time, so nothing was bought and the clerk presses again.
    [[nodiscard]] static std::string waitsForCheckText(std::string_view pressedName, std::string_view checkedName);
    // A lost answer found bought, recorded and printed as its press would have: after the raw
    // failure in the error log.
    [[nodiscard]] static std::string foundAtOnceText(const stores::RequestedLabel& entry,
                                                     const shipping::ShippoTransaction& transaction);
    // A check of a lost answer that the quit stopped: what it had learned, for the error log.
    [[nodiscard]] static std::string stoppedAtQuitText(const stores::RequestedLabel& entry, bool listedNothing);

    // Purchases that could no longer be checked are still looked up quietly; a key that cannot be
    // read stops that, and is said once as such.
    static constexpr std::string_view letGoUnread =
        "A carrier-API key in the keyring cannot be read (is the keyring locked?): Postwick cannot look for the "
        "labels it could no longer check until it can read it.";
};

} // namespace postwick::label
