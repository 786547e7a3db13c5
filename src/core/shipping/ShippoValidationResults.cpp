/*
 * Decodes the verdict inside a validated address: an optional validity flag and optional messages.
 * decode reads them, fromJson and parse pass through JsonRecordReader with recordName, and
 * from_json serves nlohmann's conversions.
 */
#include "core/shipping/ShippoValidationResults.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

// An absent is_valid stays empty rather than false, so it remains distinct from an explicit
// refusal.
ShippoValidationResults ShippoValidationResults::decode(const JsonRecordReader& reader)
{
    return ShippoValidationResults{
        .isValid = reader.optional<bool>("is_valid"),
        .messages = reader.optional<std::vector<ShippoMessage>>("messages"),
    };
}

ShippoValidationResults ShippoValidationResults::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoValidationResults>(json, std::string(recordName));
}

ShippoValidationResults ShippoValidationResults::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoValidationResults>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoValidationResults& record)
{
    record = ShippoValidationResults::fromJson(json);
}

} // namespace postwick::shipping
