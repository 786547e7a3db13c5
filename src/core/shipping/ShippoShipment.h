#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/ShippoMessage.h"
#include "core/shipping/ShippoRate.h"
#include "core/shipping/ShippoShipmentListed.h"

namespace postwick::shipping {

// The answer to a shipment request, holding the rates.
struct ShippoShipment {
    std::string objectId;                               // "object_id"
    std::optional<std::string> status;                  // "status", optional
    std::vector<ShippoRate> rates;                      // "rates"; may be empty
    std::optional<std::vector<ShippoMessage>> messages; // "messages", optional
    std::optional<ShippoShipmentListed::Address>
        addressTo; // "address_to", optional; the recipient as the carrier will print it

    static constexpr std::string_view recordName = "ShippoShipment";
    [[nodiscard]] static ShippoShipment decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoShipment fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoShipment parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoShipment& record);

} // namespace postwick::shipping
