#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"

namespace postwick::shipping {

// The service level of a rate.
struct ShippoServiceLevel {
    std::optional<std::string> name; // "name", optional; the level's display name
    std::optional<std::string>
        token; // "token", optional; the API's service-level token; compared with ServiceClass raw values

    static constexpr std::string_view recordName = "ShippoServiceLevel";
    [[nodiscard]] static ShippoServiceLevel decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoServiceLevel fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoServiceLevel parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoServiceLevel& record);

} // namespace postwick::shipping
