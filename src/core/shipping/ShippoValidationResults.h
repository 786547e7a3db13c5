#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/ShippoMessage.h"

namespace postwick::shipping {

// The verdict inside a validated address.
struct ShippoValidationResults {
    std::optional<bool> isValid;                        // "is_valid", optional
    std::optional<std::vector<ShippoMessage>> messages; // "messages", optional

    static constexpr std::string_view recordName = "ShippoValidationResults";
    [[nodiscard]] static ShippoValidationResults decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoValidationResults fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoValidationResults parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoValidationResults& record);

} // namespace postwick::shipping
