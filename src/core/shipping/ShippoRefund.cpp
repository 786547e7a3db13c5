/*
 * Decodes a refund answer. fromJson and parse run decode through JsonRecordReader under the record
 * name, and from_json lets nlohmann build it the same way.
 */
#include "core/shipping/ShippoRefund.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

ShippoRefund ShippoRefund::decode(const JsonRecordReader& reader)
{
    // Both fields are optional, so an answer lacking an id or a status still decodes.
    return ShippoRefund{
        .objectId = reader.optional<std::string>("object_id"),
        .status = reader.optional<std::string>("status"),
    };
}

ShippoRefund ShippoRefund::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoRefund>(json, std::string(recordName));
}

ShippoRefund ShippoRefund::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoRefund>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoRefund& record)
{
    record = ShippoRefund::fromJson(json);
}

} // namespace postwick::shipping
