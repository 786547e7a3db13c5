/*
 * Decodes a shipment as the shipment list gives it, together with its nested echoed address. The
 * outer decode reads only object_id as required and hands address_to to Address::decode through
 * reader.optional<Address>. fromJson, parse and from_json all end in JsonRecordReader with
 * recordName.
 */
#include "core/shipping/ShippoShipmentListed.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

// Every key is optional here, so an empty object decodes to an Address whose eight fields are all
// empty.
ShippoShipmentListed::Address ShippoShipmentListed::Address::decode(const JsonRecordReader& reader)
{
    return ShippoShipmentListed::Address{
        .name = reader.optional<std::string>("name"),
        .company = reader.optional<std::string>("company"),
        .street1 = reader.optional<std::string>("street1"),
        .street2 = reader.optional<std::string>("street2"),
        .city = reader.optional<std::string>("city"),
        .state = reader.optional<std::string>("state"),
        .zip = reader.optional<std::string>("zip"),
        .country = reader.optional<std::string>("country"),
    };
}

// Only object_id must be present; rates stays optional in list entries, whereas ShippoShipment
// requires it.
ShippoShipmentListed ShippoShipmentListed::decode(const JsonRecordReader& reader)
{
    return ShippoShipmentListed{
        .objectId = reader.required<std::string>("object_id"),
        .objectCreated = reader.optional<std::string>("object_created"),
        .addressTo = reader.optional<Address>("address_to"),
        .rates = reader.optional<std::vector<ShippoRate>>("rates"),
    };
}

ShippoShipmentListed ShippoShipmentListed::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoShipmentListed>(json, std::string(recordName));
}

ShippoShipmentListed ShippoShipmentListed::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoShipmentListed>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoShipmentListed& record)
{
    record = ShippoShipmentListed::fromJson(json);
}

} // namespace postwick::shipping
