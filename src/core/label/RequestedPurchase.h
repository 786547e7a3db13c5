#pragma once

#include <chrono>
#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/label/Purchase.h"
#include "core/label/PurchaseSnapshot.h"
#include "core/shipping/ShippoTransaction.h"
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
    // How far the carrier's clock and this desk's may disagree: a refusal or refund dated more
    // than this before the entry belongs to an earlier attempt at the same rate.
    static constexpr std::chrono::minutes clockSkew{5};

    // The entry for the order about to be bought with the named key, dated now.
    [[nodiscard]] static stores::RequestedLabel entry(const PurchaseSnapshot& order, std::string keyName,
                                                      const platform::Clock& clock);

    // Whether a purchase that failed so may still have bought its label (the request reached
    // the carrier, and no answer said it failed): its entry stays for the look-up.
    [[nodiscard]] static bool mayHaveBought(const std::exception& failure);

    // Whether the entry is older than the settle time by `now`; a date out of the clock's
    // range is compared, never subtracted.
    [[nodiscard]] static bool settled(const stores::RequestedLabel& entry, std::chrono::system_clock::time_point now);

    // What the carrier's transactions of the entry's rate come to.
    struct Findings {
        // Labels bought: each gets its row (unless the log has it already).
        std::vector<shipping::ShippoTransaction> bought;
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
    };
    // `listCut`: the client stopped at its page limit. `settled`: no purchase of the rate can
    // still be on its way. `buyingToken`: asked with the token the entry was bought with.
    // A purchase listed without a rate keeps the question open; a refusal or refund dated
    // before the entry (beyond clockSkew) is an earlier attempt's and says nothing of this one.
    [[nodiscard]] static Findings findings(const stores::RequestedLabel& entry,
                                           const std::vector<shipping::ShippoTransaction>& transactions, bool listCut,
                                           bool settled, bool buyingToken);

    // Of the carrier's transactions of an entry's rate, those its look-up may take as its own:
    // none whose row is logged already (another press's label, or its own stored earlier), and
    // of the labels bought, newest first, the one after those that the `newerOpen` entries of
    // the same rate begun after it stand for (with no older one open, every one after them). A
    // press whose answer was just lost is the newest, and its label most likely the newest too.
    struct Claimable {
        std::vector<shipping::ShippoTransaction> transactions;
        // Some label of the rate is logged already: "nothing bought" cannot be said of it.
        bool anyLogged = false;
    };
    [[nodiscard]] static Claimable claimable(const std::vector<shipping::ShippoTransaction>& transactions,
                                             std::size_t newerOpen, std::size_t olderOpen,
                                             const std::function<bool(const std::string&)>& logged);

    // The row of a label found for the entry: the entry's fields, then the transaction's.
    [[nodiscard]] static stores::ShipmentRecord record(const stores::RequestedLabel& entry,
                                                       const shipping::ShippoTransaction& transaction,
                                                       std::optional<std::string> label,
                                                       std::optional<std::string> customsPDF);

    // What the New Label page says about a label found and recorded: bought by an earlier run,
    // or by this one after its answer was lost; already printed, or to print; or said not bought
    // before it was found (then the clerk may have bought it again: not green).
    [[nodiscard]] static std::string foundNotice(std::string_view recipientName, bool earlierRun = true,
                                                 bool printed = false);
    [[nodiscard]] static Purchase::Outcome foundOutcome(const stores::RequestedLabel& entry, bool earlierRun,
                                                        bool printed);
    // The lasting error-log text of a label found and recorded.
    [[nodiscard]] static std::string foundEntry(const stores::RequestedLabel& entry,
                                                const shipping::ShippoTransaction& transaction, bool earlierRun,
                                                const std::optional<std::string>& labelFailure);
    // The error-log text of an entry whose rate was never bought.
    [[nodiscard]] static std::string nothingBoughtText(const stores::RequestedLabel& entry, bool earlierRun = true);
    // The carrier refused it.
    [[nodiscard]] static std::string refusedText(const stores::RequestedLabel& entry, std::string_view message);
    // Still being bought after the settle time.
    [[nodiscard]] static std::string stuckText(const stores::RequestedLabel& entry);
    // Bought, and now in a state that gives no label (refunded).
    [[nodiscard]] static std::string notPrintableText(const stores::RequestedLabel& entry,
                                                      const shipping::ShippoTransaction& transaction);
    // Could not be looked up with the key it was bought with.
    [[nodiscard]] static std::string uncheckedText(const stores::RequestedLabel& entry);

    // The words of a purchase of this run whose answer was lost.
    [[nodiscard]] static std::string checkingText(std::string_view recipientName);
    // A lost answer found bought, recorded and printed as its press would have: after the raw
    // failure in the error log.
    [[nodiscard]] static std::string foundAtOnceText(const stores::RequestedLabel& entry,
                                                     const shipping::ShippoTransaction& transaction);
    // A check of a lost answer that the quit stopped: what it had learned, for the error log.
    [[nodiscard]] static std::string stoppedAtQuitText(const stores::RequestedLabel& entry, bool listedNothing);
    static constexpr std::string_view notBoughtText = "Not bought — you can buy it again.";
    static constexpr std::string_view stillUnknownText =
        "The carrier has not said yet whether it bought this label. Postwick keeps asking it every few minutes, "
        "records the label in My Mailing Log if it was bought, and says so here; it is not bought again meanwhile.";
};

} // namespace postwick::label
