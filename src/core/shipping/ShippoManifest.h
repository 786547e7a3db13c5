#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"

namespace postwick::shipping {

// A SCAN form (manifest).
struct ShippoManifest {
    std::string objectId;              // "object_id"
    std::optional<std::string> status; // "status", optional; "QUEUED", "WAITING", "SUCCESS", "ERROR", …
    std::optional<std::vector<std::string>> documents; // "documents", optional; addresses of the SCAN form documents
    std::optional<std::vector<std::string>>
        transactions; // "transactions", optional; object ids of the labels it covers

    static constexpr std::string_view recordName = "ShippoManifest";
    [[nodiscard]] static ShippoManifest decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoManifest fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoManifest parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoManifest& record);

} // namespace postwick::shipping
