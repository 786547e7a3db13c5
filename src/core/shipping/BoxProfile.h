#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace postwick::shipping {

class JsonRecordReader;

// A custom box the staff ship with: a name and inside dimensions in inches, as typed.
// Equality and hashing are by canonical (NFC) text over all five fields.
struct BoxProfile {
    std::string id; // canonical upper-case UUID; never changes
    std::string name;
    std::string length;
    std::string width;
    std::string height;

    // A box as "add" makes it: a new UUID, "New Box", no dimensions.
    [[nodiscard]] static BoxProfile newBox();

    // "12×10×4\"", or "no dims" when all three dimensions are empty.
    [[nodiscard]] std::string dimsDisplay() const;

    // One object of "box_profiles.json": "id", "name", "length", "width", "height", all required.
    [[nodiscard]] static BoxProfile decode(const JsonRecordReader& reader);

    friend bool operator==(const BoxProfile& a, const BoxProfile& b);
};

void to_json(nlohmann::json& json, const BoxProfile& box);

} // namespace postwick::shipping

template <>
struct std::hash<postwick::shipping::BoxProfile> {
    std::size_t operator()(const postwick::shipping::BoxProfile& box) const;
};
