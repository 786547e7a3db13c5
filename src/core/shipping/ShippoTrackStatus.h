#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"

namespace postwick::shipping {

// The tracking state of one parcel.
struct ShippoTrackStatus {
    // The latest tracking event.
    struct TrackingStatus {
        std::optional<std::string> status;        // "status", optional; "DELIVERED", …
        std::optional<std::string> statusDetails; // "status_details", optional
        std::optional<std::string> statusDate;    // "status_date", optional

        static constexpr std::string_view recordName = "ShippoTrackStatus.TrackingStatus";
        [[nodiscard]] static TrackingStatus decode(const JsonRecordReader& reader);
    };

    std::optional<std::string> trackingNumber;    // "tracking_number", optional
    std::optional<TrackingStatus> trackingStatus; // "tracking_status", optional
    std::optional<std::string> eta;               // "eta", optional

    static constexpr std::string_view recordName = "ShippoTrackStatus";
    [[nodiscard]] static ShippoTrackStatus decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoTrackStatus fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoTrackStatus parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoTrackStatus& record);

} // namespace postwick::shipping
