#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"

namespace postwick::shipping {

// A refund request.
struct ShippoRefund {
    std::optional<std::string> objectId; // "object_id", optional
    std::optional<std::string> status;   // "status", optional; "SUCCESS", "ERROR", …

    static constexpr std::string_view recordName = "ShippoRefund";
    [[nodiscard]] static ShippoRefund decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoRefund fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoRefund parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoRefund& record);

} // namespace postwick::shipping
