#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/ShippoMessage.h"

namespace postwick::shipping {

// A label purchase.
struct ShippoTransaction {
    std::string objectId; // "object_id"
    std::string status;   // "status"; "QUEUED", "WAITING", "SUCCESS", "ERROR", "REFUNDED", "REFUNDPENDING", …
    std::optional<std::string> trackingNumber;      // "tracking_number", optional
    std::optional<std::string> trackingUrlProvider; // "tracking_url_provider", optional; the carrier's tracking page
    std::optional<std::string> labelUrl;            // "label_url", optional; the label document's address
    std::optional<std::string>
        commercialInvoiceUrl; // "commercial_invoice_url", optional; the carrier's commercial invoice
    std::optional<std::vector<ShippoMessage>> messages; // "messages", optional
    std::optional<std::string> rate;                    // "rate", optional; the object id of the bought rate
    std::optional<std::string> objectCreated;           // "object_created", optional; creation time, ISO 8601
    std::optional<bool> test;                           // "test", optional; bought with a test key
    std::optional<std::string> metadata; // "metadata", optional; the label metadata text sent with the purchase

    // What the carrier said of a failed purchase: its messages' texts, or a plain failure when
    // they hold none.
    [[nodiscard]] std::string failureText() const;

    static constexpr std::string_view recordName = "ShippoTransaction";
    [[nodiscard]] static ShippoTransaction decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoTransaction fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoTransaction parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoTransaction& record);

} // namespace postwick::shipping
