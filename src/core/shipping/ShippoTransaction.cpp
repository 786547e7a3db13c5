/*
 * Decodes a label purchase from JSON and turns a failed purchase's messages into one line of text
 * for the user. decode requires object_id and status and reads the other nine keys as optional.
 * failureText works only on the decoded messages. fromJson, parse and from_json reach
 * JsonRecordReader with recordName.
 */
#include "core/shipping/ShippoTransaction.h"

#include <nlohmann/json.hpp>

#include "core/shipping/CarrierWords.h"

namespace postwick::shipping {

ShippoTransaction ShippoTransaction::decode(const JsonRecordReader& reader)
{
    return ShippoTransaction{
        .objectId = reader.required<std::string>("object_id"),
        .status = reader.required<std::string>("status"),
        .trackingNumber = reader.optional<std::string>("tracking_number"),
        .trackingUrlProvider = reader.optional<std::string>("tracking_url_provider"),
        .labelUrl = reader.optional<std::string>("label_url"),
        .commercialInvoiceUrl = reader.optional<std::string>("commercial_invoice_url"),
        .messages = reader.optional<std::vector<ShippoMessage>>("messages"),
        .rate = reader.optional<std::string>("rate"),
        .objectCreated = reader.optional<std::string>("object_created"),
        .test = reader.optional<bool>("test"),
        .metadata = reader.optional<std::string>("metadata"),
    };
}

// Reads only messages, so it can be called on any decoded transaction, whatever its status.
std::string ShippoTransaction::failureText() const
{
    std::string joined;
    // No "messages" key and an empty array both fall through to the plain failure text.
    if (messages) {
        for (const ShippoMessage& message : *messages) {
            // Messages without text, or whose text CarrierWords::hasWords rejects, add nothing and
            // no separator.
            if (message.text && CarrierWords::hasWords(*message.text)) {
                // The separator goes only between kept texts: texts "A" and "B" give shown("A") +
                // " • " + shown("B"), while a lone "A" gives just shown("A").
                joined += (joined.empty() ? "" : " • ") + CarrierWords::shown(*message.text);
            }
        }
    }
    // A refusal with no words still has to say what happened.
    return joined.empty() ? "Label purchase failed." : joined;
}

ShippoTransaction ShippoTransaction::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoTransaction>(json, std::string(recordName));
}

ShippoTransaction ShippoTransaction::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoTransaction>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoTransaction& record)
{
    record = ShippoTransaction::fromJson(json);
}

} // namespace postwick::shipping
