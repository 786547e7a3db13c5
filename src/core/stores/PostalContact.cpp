#include "core/stores/PostalContact.h"

#include "core/Error.h"
#include "core/text/Trim.h"
#include "core/text/Uuid.h"

#include <nlohmann/json.hpp>

namespace postwick::stores {

namespace {

std::string requiredText(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || !found->is_string()) {
        throw DecodingError(std::string("An address-book entry lacks the text \"") + key + "\".");
    }
    return found->get<std::string>();
}

} // namespace

std::string PostalContact::addressSummary() const
{
    const std::string place = text::trimmed(city + " " + state + " " + zip, text::TrimSet::Whitespace);
    if (street1.empty()) {
        return place;
    }
    if (place.empty()) {
        return street1;
    }
    return street1 + ", " + place;
}

shipping::ShippoAddress PostalContact::asShippoAddress() const
{
    shipping::ShippoAddress address;
    address.name = name;
    address.company = company;
    address.street1 = street1;
    address.street2 = street2;
    address.city = city;
    address.state = state;
    address.zip = zip;
    address.country = country.empty() ? std::string("US") : country;
    address.phone = phone;
    address.email = email;
    return address;
}

void to_json(nlohmann::json& json, const PostalContact& contact)
{
    json = nlohmann::json{
        {"id", contact.id},           {"name", contact.name},       {"company", contact.company},
        {"street1", contact.street1}, {"street2", contact.street2}, {"city", contact.city},
        {"state", contact.state},     {"zip", contact.zip},         {"country", contact.country},
        {"label", contact.label},     {"phone", contact.phone},     {"email", contact.email},
    };
}

void from_json(const nlohmann::json& json, PostalContact& contact)
{
    if (!json.is_object()) {
        throw DecodingError("An address-book entry is not a JSON object.");
    }
    const auto id = text::parseUuid(requiredText(json, "id"));
    if (!id) {
        throw DecodingError("An address-book entry has an id that is not a UUID.");
    }
    PostalContact read;
    read.id = *id;
    read.name = requiredText(json, "name");
    read.company = requiredText(json, "company");
    read.street1 = requiredText(json, "street1");
    read.street2 = requiredText(json, "street2");
    read.city = requiredText(json, "city");
    read.state = requiredText(json, "state");
    read.zip = requiredText(json, "zip");
    read.country = requiredText(json, "country");
    read.label = requiredText(json, "label");
    read.phone = requiredText(json, "phone");
    read.email = requiredText(json, "email");
    contact = std::move(read);
}

} // namespace postwick::stores
