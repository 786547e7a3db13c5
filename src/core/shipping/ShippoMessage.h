#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"

namespace postwick::shipping {

// A message the API attaches to a shipment, transaction or address validation.
struct ShippoMessage {
    std::optional<std::string> source; // "source", optional
    std::optional<std::string> code;   // "code", optional
    std::optional<std::string> text;   // "text", optional

    static constexpr std::string_view recordName = "ShippoMessage";
    [[nodiscard]] static ShippoMessage decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoMessage fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoMessage parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoMessage& record);

} // namespace postwick::shipping
