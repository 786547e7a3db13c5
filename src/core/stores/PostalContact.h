#pragma once

#include <string>

#include <nlohmann/json_fwd.hpp>

#include "core/shipping/ShippoAddress.h"
#include "core/text/Uuid.h"

namespace postwick::shipping {
class JsonRecordReader;
}

namespace postwick::stores {

// One address-book entry. Identified by `id`; no equality (duplicates are the address
// book's own concern).
struct PostalContact {
    // A new entry gets a fresh upper-case UUID; an entry read from the address book keeps
    // its stored key exactly, so that it can always be updated and deleted again.
    std::string id = text::newUuid();
    std::string name;
    std::string company;
    std::string street1;
    std::string street2;
    std::string city;
    std::string state;
    std::string zip;
    std::string country; // code or name as imported; may be empty
    std::string label;   // the source's label ("home", "endicia")
    std::string phone;
    std::string email;

    // Street and place on one line, for lists and the address-book filter.
    [[nodiscard]] std::string addressSummary() const;
    // The entry as a postal address; an empty country means the US.
    [[nodiscard]] shipping::ShippoAddress asShippoAddress() const;

    // The JSON object of twelve texts, all required; "id" must be a UUID. Throws DecodingError.
    [[nodiscard]] static PostalContact decode(const shipping::JsonRecordReader& reader);
};

void to_json(nlohmann::json& json, const PostalContact& contact);
void from_json(const nlohmann::json& json, PostalContact& contact);

} // namespace postwick::stores
