/*
 * Reads a carrier account through JsonRecordReader, either from a JSON value or from the text of
 * an answer, under recordName. from_json lets nlohmann conversions reach the same decode.
 */
#include "core/shipping/ShippoCarrierAccount.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

ShippoCarrierAccount ShippoCarrierAccount::decode(const JsonRecordReader& reader)
{
    // object_id and carrier are read through required, and active through optional, so active may
    // be empty.
    return ShippoCarrierAccount{
        .objectId = reader.required<std::string>("object_id"),
        .carrier = reader.required<std::string>("carrier"),
        .active = reader.optional<bool>("active"),
    };
}

ShippoCarrierAccount ShippoCarrierAccount::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoCarrierAccount>(json, std::string(recordName));
}

ShippoCarrierAccount ShippoCarrierAccount::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoCarrierAccount>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoCarrierAccount& record)
{
    record = ShippoCarrierAccount::fromJson(json);
}

} // namespace postwick::shipping
