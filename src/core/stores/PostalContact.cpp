/*
 * Turns an address-book entry into its one-line summary and its postal address, and moves it to
 * and from JSON. to_json writes all twelve fields as texts. from_json replaces the whole contact
 * with one decoded through JsonRecordReader, where decode requires every field and a parseable id.
 */
#include "core/stores/PostalContact.h"

#include <nlohmann/json.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/text/Trim.h"
#include "core/text/Uuid.h"

namespace postwick::stores {

std::string PostalContact::addressSummary() const
{
    // City, state and zip are joined with single spaces and then trimmed, so missing outer parts
    // leave no stray space. For example, with only zip "02134" the result is "02134", while city
    // "Boston" with no state gives "Boston  02134".
    const std::string place = text::trimmed(city + " " + state + " " + zip, text::TrimSet::Whitespace);
    // Either part may be empty: the comma appears only when both are present, and an entry with
    // neither gives an empty text.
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

PostalContact PostalContact::decode(const shipping::JsonRecordReader& reader)
{
    // The stored id must parse as a UUID; a text that does not is reported against the "id" field
    // through the reader.
    const auto id = text::parseUuid(reader.required<std::string>("id"));
    if (!id) {
        reader.failAt("id", "is not a UUID");
    }
    // Each remaining field is read with required<std::string>, so a field that is missing or not a
    // text ends decoding through the reader.
    return PostalContact{
        .id = *id,
        .name = reader.required<std::string>("name"),
        .company = reader.required<std::string>("company"),
        .street1 = reader.required<std::string>("street1"),
        .street2 = reader.required<std::string>("street2"),
        .city = reader.required<std::string>("city"),
        .state = reader.required<std::string>("state"),
        .zip = reader.required<std::string>("zip"),
        .country = reader.required<std::string>("country"),
        .label = reader.required<std::string>("label"),
        .phone = reader.required<std::string>("phone"),
        .email = reader.required<std::string>("email"),
    };
}

void from_json(const nlohmann::json& json, PostalContact& contact)
{
    // The target is assigned a whole decoded contact, so nothing of its earlier value survives,
    // not even its default fresh id.
    contact = shipping::JsonRecordReader::read<PostalContact>(json, "PostalContact");
}

} // namespace postwick::stores
