#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/ShippoValidationResults.h"

namespace postwick::shipping {

// The answer to an address validation: the standardised street, city, state, zip and country.
struct ShippoValidatedAddress {
    std::optional<std::string> objectId;                      // "object_id", optional
    std::optional<bool> isComplete;                           // "is_complete", optional
    std::optional<ShippoValidationResults> validationResults; // "validation_results", optional
    std::optional<std::string> street1;                       // "street1", optional
    std::optional<std::string> street2;                       // "street2", optional
    std::optional<std::string> city;                          // "city", optional
    std::optional<std::string> state;                         // "state", optional
    std::optional<std::string> zip;                           // "zip", optional
    std::optional<std::string> country;                       // "country", optional

    static constexpr std::string_view recordName = "ShippoValidatedAddress";
    [[nodiscard]] static ShippoValidatedAddress decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoValidatedAddress fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoValidatedAddress parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoValidatedAddress& record);

} // namespace postwick::shipping
