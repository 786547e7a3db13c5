#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace postwick::shipping {

class JsonRecordReader;

// The one postal address of the system: recipient, sender, invoice and validation address.
// Equality and hashing are by canonical (NFC) text, field by field.
struct ShippoAddress {
    std::string name;
    std::string company;
    std::string street1;
    std::string street2;
    std::string city;
    std::string state;
    std::string zip;
    std::string country = "US";
    std::string phone;
    std::string email;

    // Neither a name nor a first street line (untrimmed).
    [[nodiscard]] bool isEmpty() const noexcept { return name.empty() && street1.empty(); }
    // "street1, street2, city state zip", empty parts left out.
    [[nodiscard]] std::string oneLine() const;

    // Fits a street into the carrier's two street lines of at most 50 characters each,
    // cutting street1 at its last blank or comma within the first 50 characters.
    [[nodiscard]] static std::pair<std::string, std::string> splitStreet(std::string_view street1,
                                                                         std::string_view street2);

    // The address's own JSON object (the return-address profile file): all ten keys, all required.
    [[nodiscard]] static ShippoAddress decode(const JsonRecordReader& reader);
    [[nodiscard]] static ShippoAddress fromJson(const nlohmann::json& json);

    friend bool operator==(const ShippoAddress& a, const ShippoAddress& b);
};

void to_json(nlohmann::json& json, const ShippoAddress& address);
void from_json(const nlohmann::json& json, ShippoAddress& address);

} // namespace postwick::shipping

template <>
struct std::hash<postwick::shipping::ShippoAddress> {
    std::size_t operator()(const postwick::shipping::ShippoAddress& address) const;
};
