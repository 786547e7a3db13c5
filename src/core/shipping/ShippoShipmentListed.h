#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/ShippoRate.h"

namespace postwick::shipping {

// A shipment as the shipment list gives it.
struct ShippoShipmentListed {
    // An address as the API echoes it (no phone or e-mail; every field optional).
    struct Address {
        std::optional<std::string> name;    // "name", optional
        std::optional<std::string> company; // "company", optional
        std::optional<std::string> street1; // "street1", optional
        std::optional<std::string> street2; // "street2", optional
        std::optional<std::string> city;    // "city", optional
        std::optional<std::string> state;   // "state", optional
        std::optional<std::string> zip;     // "zip", optional
        std::optional<std::string> country; // "country", optional

        static constexpr std::string_view recordName = "ShippoShipmentListed.Address";
        [[nodiscard]] static Address decode(const JsonRecordReader& reader);
    };

    std::string objectId;                         // "object_id"
    std::optional<std::string> objectCreated;     // "object_created", optional; creation time, ISO 8601
    std::optional<Address> addressTo;             // "address_to", optional
    std::optional<std::vector<ShippoRate>> rates; // "rates", optional

    static constexpr std::string_view recordName = "ShippoShipmentListed";
    [[nodiscard]] static ShippoShipmentListed decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoShipmentListed fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoShipmentListed parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoShipmentListed& record);

} // namespace postwick::shipping
