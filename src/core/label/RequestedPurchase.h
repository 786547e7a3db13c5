#pragma once

#include <chrono>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/label/PurchaseSnapshot.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/stores/RequestedLabel.h"
#include "core/stores/ShipmentRecord.h"

namespace postwick::platform {
class Clock;
}

namespace postwick::label {

// A purchase whose program died before its row was stored: what the journal keeps of it
// before the request leaves, and what the carrier's transactions of its rate say afterwards.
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

    // What the carrier's transactions of the entry's rate come to.
    struct Findings {
        // Labels bought: each gets its row (unless the log has it already).
        std::vector<shipping::ShippoTransaction> bought;
        // Still being bought, or too early to say that nothing was: ask again later.
        bool askAgain = false;
        // Nothing was bought, and nothing will be: the entry goes with an error-log entry.
        bool nothingBought = false;
    };
    [[nodiscard]] static Findings findings(const stores::RequestedLabel& entry,
                                           const std::vector<shipping::ShippoTransaction>& transactions,
                                           std::chrono::system_clock::time_point now);

    // The row of a label found for the entry: the entry's fields, then the transaction's.
    [[nodiscard]] static stores::ShipmentRecord record(const stores::RequestedLabel& entry,
                                                       const shipping::ShippoTransaction& transaction,
                                                       std::optional<std::string> label,
                                                       std::optional<std::string> customsPDF);

    // What the New Label page says about a label found and recorded.
    [[nodiscard]] static std::string foundNotice(std::string_view recipientName);
    // The error-log text of an entry whose rate was never bought.
    [[nodiscard]] static std::string nothingBoughtText(const stores::RequestedLabel& entry);
};

} // namespace postwick::label
