#include "core/label/RequestedPurchase.h"

#include <utility>

#include "core/Error.h"
#include "core/label/Purchase.h"
#include "core/platform/Clock.h"
#include "core/platform/TransportError.h"
#include "core/shipping/ShippoError.h"

namespace postwick::label {

stores::RequestedLabel RequestedPurchase::entry(const PurchaseSnapshot& order, std::string keyName,
                                                const platform::Clock& clock)
{
    stores::RequestedLabel entry;
    entry.rateId = order.rate.objectId;
    entry.keyName = std::move(keyName);
    entry.recipientName = order.recipient.name;
    // Everything but what the transaction brings.
    entry.row = Purchase::record(order, shipping::ShippoTransaction{}, std::nullopt, std::nullopt, clock);
    return entry;
}

bool RequestedPurchase::mayHaveBought(const std::exception& failure)
{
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

RequestedPurchase::Findings RequestedPurchase::findings(const stores::RequestedLabel& entry,
                                                        const std::vector<shipping::ShippoTransaction>& transactions,
                                                        std::chrono::system_clock::time_point now)
{
    Findings found;
    for (const shipping::ShippoTransaction& transaction : transactions) {
        // The client's own reading of a purchase's status.
        if (transaction.status == "QUEUED" || transaction.status == "WAITING") {
            found.askAgain = true;
        }
        else if (transaction.status != "ERROR" && !transaction.objectId.empty()) {
            found.bought.push_back(transaction);
        }
    }
    if (found.bought.empty() && !found.askAgain) {
        found.nothingBought = now - entry.row.createdAt >= settleTime;
        found.askAgain = !found.nothingBought;
    }
    return found;
}

stores::ShipmentRecord RequestedPurchase::record(const stores::RequestedLabel& entry,
                                                 const shipping::ShippoTransaction& transaction,
                                                 std::optional<std::string> label,
                                                 std::optional<std::string> customsPDF)
{
    stores::ShipmentRecord record = entry.row;
    Purchase::applyTransaction(record, transaction, std::move(label), std::move(customsPDF));
    return record;
}

std::string RequestedPurchase::foundNotice(std::string_view recipientName)
{
    return "A label for " + std::string(recipientName) +
           " bought before Postwick closed was found and recorded — print it from My Mailing Log.";
}

std::string RequestedPurchase::nothingBoughtText(const stores::RequestedLabel& entry)
{
    return "The label for " + entry.recipientName + " (rate " + entry.rateId +
           ") that was being bought when Postwick closed was not bought: the carrier has no purchase of that "
           "rate.";
}

} // namespace postwick::label
