#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/ShippoAddress.h"

namespace postwick::shipping {
class JsonRecordReader;
}

namespace postwick::stores {

// A named return address.
struct SenderProfile {
    std::string id; // upper-case UUID; never changes
    std::string name;
    shipping::ShippoAddress address;

    // {"id", "name", "address"}: all required; the address in its own JSON form.
    [[nodiscard]] static SenderProfile decode(const shipping::JsonRecordReader& reader);

    // Over all three fields; texts compare as canonically equivalent Unicode, as the address does.
    friend bool operator==(const SenderProfile& a, const SenderProfile& b);
};

void to_json(nlohmann::json& json, const SenderProfile& profile);

} // namespace postwick::stores

template <>
struct std::hash<postwick::stores::SenderProfile> {
    std::size_t operator()(const postwick::stores::SenderProfile& profile) const;
};
