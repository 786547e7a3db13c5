/*
 * Formats an address, splits long street text, reads and writes its JSON, and compares and hashes
 * it through fields. fields lists all ten members in one fixed order, and both operator== and the
 * hash use it, so a member added to the struct must be added there to take part in either. to_json
 * writes the same ten keys that decode reads, so written output reads back.
 */
#include "core/shipping/ShippoAddress.h"

#include <array>

#include <nlohmann/json.hpp>

#include "core/shipping/JsonRecordReader.h"
#include "core/shipping/TextFields.h"
#include "core/text/Characters.h"
#include "core/text/Trim.h"
#include "core/text/Unicode.h"

namespace postwick::shipping {

namespace {

// The limit per street line is counted in characters as text::characters splits them, not in
// bytes.
constexpr std::size_t streetLineLength = 50;

TextFields<10> fields(const ShippoAddress& a)
{
    return {&a.name, &a.company, &a.street1, &a.street2, &a.city, &a.state, &a.zip, &a.country, &a.phone, &a.email};
}

} // namespace

std::string ShippoAddress::oneLine() const
{
    // The trim removes the blanks that empty parts leave at the ends. For example, "1 Main St"
    // with no street2 and "Austin", "TX", "78701" gives "1 Main St, Austin TX 78701".
    const std::string place = text::trimmed(city + " " + state + " " + zip, text::TrimSet::Whitespace);
    std::string line;
    for (const std::string* part : {&street1, &street2, &place}) {
        if (part->empty()) {
            continue;
        }
        if (!line.empty()) {
            line += ", ";
        }
        line += *part;
    }
    return line;
}

std::pair<std::string, std::string> ShippoAddress::splitStreet(std::string_view street1, std::string_view street2)
{
    const std::vector<std::string> characters = text::characters(street1);
    // A street1 that fits is returned unchanged, and street2 is only cut to 50 characters.
    if (characters.size() <= streetLineLength) {
        return {std::string(street1), text::characterPrefix(street2, streetLineLength)};
    }

    std::size_t cut = streetLineLength;
    // Scans backward from index 49 for the last blank or comma. If there is none, cut stays 50 and
    // the split is hard. The separator itself goes to rest and is trimmed away: with 60 characters
    // and the last blank at index 44, first takes 0 to 43 and rest takes 44 to 59.
    for (std::size_t i = streetLineLength; i-- > 0;) {
        if (characters[i] == " " || characters[i] == ",") {
            cut = i;
            break;
        }
    }

    std::string first;
    std::string rest;
    for (std::size_t i = 0; i < characters.size(); ++i) {
        (i < cut ? first : rest) += characters[i];
    }
    // Blanks and commas are trimmed from both ends so the lines neither start nor end with a
    // separator.
    first = text::trimmed(first, U" ,");
    rest = text::trimmed(rest, U" ,");
    // street2 is appended after the overflow and both lines are then cut to 50, so the end of a
    // long rest is dropped.
    if (!street2.empty()) {
        rest += ", ";
        rest += street2;
    }
    return {text::characterPrefix(first, streetLineLength), text::characterPrefix(rest, streetLineLength)};
}

ShippoAddress ShippoAddress::decode(const JsonRecordReader& reader)
{
    // The struct's default country "US" does not apply here, because every field is taken from the
    // reader.
    return ShippoAddress{
        .name = reader.required<std::string>("name"),
        .company = reader.required<std::string>("company"),
        .street1 = reader.required<std::string>("street1"),
        .street2 = reader.required<std::string>("street2"),
        .city = reader.required<std::string>("city"),
        .state = reader.required<std::string>("state"),
        .zip = reader.required<std::string>("zip"),
        .country = reader.required<std::string>("country"),
        .phone = reader.required<std::string>("phone"),
        .email = reader.required<std::string>("email"),
    };
}

ShippoAddress ShippoAddress::fromJson(const nlohmann::json& json)
{
    return JsonRecordReader::read<ShippoAddress>(json, "ShippoAddress");
}

bool operator==(const ShippoAddress& a, const ShippoAddress& b)
{
    // Compares the same fields, in the same order, that the hash uses, so equal addresses hash
    // equally.
    return canonicalEquals(fields(a), fields(b));
}

void to_json(nlohmann::json& json, const ShippoAddress& address)
{
    json = nlohmann::json{
        {"name", address.name},       {"company", address.company}, {"street1", address.street1},
        {"street2", address.street2}, {"city", address.city},       {"state", address.state},
        {"zip", address.zip},         {"country", address.country}, {"phone", address.phone},
        {"email", address.email},
    };
}

void from_json(const nlohmann::json& json, ShippoAddress& address)
{
    // Lets nlohmann conversions of ShippoAddress use decode, replacing the whole target.
    address = ShippoAddress::fromJson(json);
}

} // namespace postwick::shipping

std::size_t
std::hash<postwick::shipping::ShippoAddress>::operator()(const postwick::shipping::ShippoAddress& address) const
{
    // Hashes the same ten fields that operator== compares.
    return postwick::shipping::canonicalHash(postwick::shipping::fields(address));
}
