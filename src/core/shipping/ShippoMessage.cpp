/*
 * Decodes a message the API attaches to its records. fromJson and parse run decode through
 * JsonRecordReader under the record name, and from_json routes nlohmann reads, such as lists of
 * messages, to the same code.
 */
#include "core/shipping/ShippoMessage.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

ShippoMessage ShippoMessage::decode(const JsonRecordReader& reader)
{
    // No field is required, so a message decodes even when it names no source, code or text.
    return ShippoMessage{
        .source = reader.optional<std::string>("source"),
        .code = reader.optional<std::string>("code"),
        .text = reader.optional<std::string>("text"),
    };
}

ShippoMessage ShippoMessage::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoMessage>(json, std::string(recordName));
}

ShippoMessage ShippoMessage::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoMessage>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoMessage& record)
{
    record = ShippoMessage::fromJson(json);
}

} // namespace postwick::shipping
