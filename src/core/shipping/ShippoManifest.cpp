/*
 * Decodes a SCAN form from the API's JSON. decode maps the fields through the reader, with
 * object_id the only required one. fromJson and parse hand decode to JsonRecordReader under the
 * record name, from parsed JSON or from answer text. from_json lets nlohmann reads of this type,
 * nested ones included, take the same path.
 */
#include "core/shipping/ShippoManifest.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

ShippoManifest ShippoManifest::decode(const JsonRecordReader& reader)
{
    // A missing object_id fails the whole record, while the status and the two lists may be
    // absent.
    return ShippoManifest{
        .objectId = reader.required<std::string>("object_id"),
        .status = reader.optional<std::string>("status"),
        .documents = reader.optional<std::vector<std::string>>("documents"),
        .transactions = reader.optional<std::vector<std::string>>("transactions"),
    };
}

ShippoManifest ShippoManifest::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoManifest>(json, std::string(recordName));
}

ShippoManifest ShippoManifest::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoManifest>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoManifest& record)
{
    record = ShippoManifest::fromJson(json);
}

} // namespace postwick::shipping
