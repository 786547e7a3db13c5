/*
 * Decodes one purchasable rate. decode reads five required fields, among them the nested service
 * level, and three optional ones. fromJson and parse pass decode to JsonRecordReader with the
 * record name, and from_json serves nlohmann reads, such as arrays of rates, through the same
 * path.
 */
#include "core/shipping/ShippoRate.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

ShippoRate ShippoRate::decode(const JsonRecordReader& reader)
{
    // The amount stays text, so the price is never rounded through a floating-point value.
    return ShippoRate{
        .objectId = reader.required<std::string>("object_id"),
        .amount = reader.required<std::string>("amount"),
        .currency = reader.required<std::string>("currency"),
        .provider = reader.required<std::string>("provider"),
        .servicelevel = reader.required<ShippoServiceLevel>("servicelevel"),
        .estimatedDays = reader.optional<int>("estimated_days"),
        .durationTerms = reader.optional<std::string>("duration_terms"),
        .attributes = reader.optional<std::vector<std::string>>("attributes"),
    };
}

ShippoRate ShippoRate::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoRate>(json, std::string(recordName));
}

ShippoRate ShippoRate::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoRate>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoRate& record)
{
    record = ShippoRate::fromJson(json);
}

} // namespace postwick::shipping
