/*
 * Decodes a rate's service level, with its optional name and token, from JSON. decode reads both
 * keys through a JsonRecordReader. fromJson and parse hand the work to JsonRecordReader with
 * recordName, and from_json routes nlohmann's own conversion through fromJson.
 */
#include "core/shipping/ShippoServiceLevel.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

ShippoServiceLevel ShippoServiceLevel::decode(const JsonRecordReader& reader)
{
    return ShippoServiceLevel{
        .name = reader.optional<std::string>("name"),
        .token = reader.optional<std::string>("token"),
    };
}

ShippoServiceLevel ShippoServiceLevel::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoServiceLevel>(json, std::string(recordName));
}

ShippoServiceLevel ShippoServiceLevel::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoServiceLevel>(text, std::string(recordName));
}

// nlohmann finds this hook for json.get<ShippoServiceLevel>() and for vectors of the record, so
// those paths decode exactly as fromJson does.
void from_json(const nlohmann::json& json, ShippoServiceLevel& record)
{
    record = ShippoServiceLevel::fromJson(json);
}

} // namespace postwick::shipping
