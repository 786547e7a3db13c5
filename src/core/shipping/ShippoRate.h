#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/ShippoServiceLevel.h"

namespace postwick::shipping {

// One purchasable rate; its objectId is the rate's identity.
struct ShippoRate {
    std::string objectId;                     // "object_id"
    std::string amount;                       // "amount"; the price as decimal text, exactly as the API sent it
    std::string currency;                     // "currency"
    std::string provider;                     // "provider"; the carrier as the API names it
    ShippoServiceLevel servicelevel;          // "servicelevel"
    std::optional<int> estimatedDays;         // "estimated_days", optional
    std::optional<std::string> durationTerms; // "duration_terms", optional
    std::optional<std::vector<std::string>> attributes; // "attributes", optional

    static constexpr std::string_view recordName = "ShippoRate";
    [[nodiscard]] static ShippoRate decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoRate fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoRate parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoRate& record);

} // namespace postwick::shipping
