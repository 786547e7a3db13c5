/*
 * Decodes the answer to a shipment request. decode reads object_id and rates as required keys and
 * status, messages and the recipient address as optional ones. fromJson and parse pass the record
 * type and recordName to JsonRecordReader. from_json lets nlohmann's own conversions reach the
 * same path.
 */
#include "core/shipping/ShippoShipment.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

ShippoShipment ShippoShipment::decode(const JsonRecordReader& reader)
{
    // rates is read as required, unlike in ShippoShipmentListed, though an empty array still
    // decodes to an empty list.
    return ShippoShipment{
        .objectId = reader.required<std::string>("object_id"),
        .status = reader.optional<std::string>("status"),
        .rates = reader.required<std::vector<ShippoRate>>("rates"),
        .messages = reader.optional<std::vector<ShippoMessage>>("messages"),
        .addressTo = reader.optional<ShippoShipmentListed::Address>("address_to"),
    };
}

ShippoShipment ShippoShipment::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoShipment>(json, std::string(recordName));
}

ShippoShipment ShippoShipment::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoShipment>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoShipment& record)
{
    record = ShippoShipment::fromJson(json);
}

} // namespace postwick::shipping
