#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"

namespace postwick::shipping {

// A carrier account connected to the API account.
struct ShippoCarrierAccount {
    std::string objectId;       // "object_id"
    std::string carrier;        // "carrier"; the carrier token, such as "usps"
    std::optional<bool> active; // "active", optional

    static constexpr std::string_view recordName = "ShippoCarrierAccount";
    [[nodiscard]] static ShippoCarrierAccount decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoCarrierAccount fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoCarrierAccount parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoCarrierAccount& record);

} // namespace postwick::shipping
