#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/ShippoCarrierAccount.h"

namespace postwick::shipping {

// The carrier-account page.
struct ShippoCarrierAccountList {
    std::vector<ShippoCarrierAccount> results; // "results"

    static constexpr std::string_view recordName = "ShippoCarrierAccountList";
    [[nodiscard]] static ShippoCarrierAccountList decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoCarrierAccountList fromJson(const nlohmann::json& json);
    // From the text of an answer; text that is not JSON fails like a record that does not match.
    [[nodiscard]] static ShippoCarrierAccountList parse(std::string_view text);
};

void from_json(const nlohmann::json& json, ShippoCarrierAccountList& record);

} // namespace postwick::shipping
