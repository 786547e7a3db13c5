/*
 * Decodes the answer to an address validation. decode reads every key as optional, including
 * object_id, and hands "validation_results" to ShippoValidationResults through reader.optional.
 * fromJson, parse and from_json go through JsonRecordReader with recordName.
 */
#include "core/shipping/ShippoValidatedAddress.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

// Nothing is required, so an answer that lacks object_id still decodes; callers must check each
// optional before using it.
ShippoValidatedAddress ShippoValidatedAddress::decode(const JsonRecordReader& reader)
{
    return ShippoValidatedAddress{
        .objectId = reader.optional<std::string>("object_id"),
        .isComplete = reader.optional<bool>("is_complete"),
        .validationResults = reader.optional<ShippoValidationResults>("validation_results"),
        .street1 = reader.optional<std::string>("street1"),
        .street2 = reader.optional<std::string>("street2"),
        .city = reader.optional<std::string>("city"),
        .state = reader.optional<std::string>("state"),
        .zip = reader.optional<std::string>("zip"),
        .country = reader.optional<std::string>("country"),
    };
}

ShippoValidatedAddress ShippoValidatedAddress::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoValidatedAddress>(json, std::string(recordName));
}

ShippoValidatedAddress ShippoValidatedAddress::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoValidatedAddress>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoValidatedAddress& record)
{
    record = ShippoValidatedAddress::fromJson(json);
}

} // namespace postwick::shipping
