/*
 * Decodes the tracking state of one parcel from JSON. The outer decode reads the tracking number
 * and eta, and hands "tracking_status" to TrackingStatus::decode through reader.optional.
 * fromJson, parse and from_json reach JsonRecordReader with recordName. No key is required at
 * either level.
 */
#include "core/shipping/ShippoTrackStatus.h"

#include <nlohmann/json.hpp>

namespace postwick::shipping {

// All three event fields are optional, so an empty "tracking_status" object yields an event with
// every field empty.
ShippoTrackStatus::TrackingStatus ShippoTrackStatus::TrackingStatus::decode(const JsonRecordReader& reader)
{
    return ShippoTrackStatus::TrackingStatus{
        .status = reader.optional<std::string>("status"),
        .statusDetails = reader.optional<std::string>("status_details"),
        .statusDate = reader.optional<std::string>("status_date"),
    };
}

ShippoTrackStatus ShippoTrackStatus::decode(const JsonRecordReader& reader)
{
    return ShippoTrackStatus{
        .trackingNumber = reader.optional<std::string>("tracking_number"),
        .trackingStatus = reader.optional<TrackingStatus>("tracking_status"),
        .eta = reader.optional<std::string>("eta"),
    };
}

ShippoTrackStatus ShippoTrackStatus::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoTrackStatus>(json, std::string(recordName));
}

ShippoTrackStatus ShippoTrackStatus::parse(std::string_view text)
{
    return JsonRecordReader::parse<ShippoTrackStatus>(text, std::string(recordName));
}

void from_json(const nlohmann::json& json, ShippoTrackStatus& record)
{
    record = ShippoTrackStatus::fromJson(json);
}

} // namespace postwick::shipping
