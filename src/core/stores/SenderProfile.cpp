/*
 * Decodes, compares, hashes and writes return-address profiles. The hash combines the same three
 * fields that equality compares: the id as plain text, the name through canonicalHash to go with
 * canonicalEquals, and the address through its own hash.
 */
#include "core/stores/SenderProfile.h"

#include <nlohmann/json.hpp>

#include "core/shipping/HashCombine.h"
#include "core/shipping/JsonRecordReader.h"
#include "core/text/Unicode.h"
#include "core/text/Uuid.h"

namespace postwick::stores {

SenderProfile SenderProfile::decode(const shipping::JsonRecordReader& reader)
{
    // An id that does not parse as a UUID is reported against "id"; the address is decoded through
    // its own JSON form.
    const auto id = text::parseUuid(reader.required<std::string>("id"));
    if (!id) {
        reader.failAt("id", "is not a UUID");
    }
    return SenderProfile{
        .id = *id,
        .name = reader.required<std::string>("name"),
        .address = reader.required<shipping::ShippoAddress>("address"),
    };
}

bool operator==(const SenderProfile& a, const SenderProfile& b)
{
    return a.id == b.id && text::canonicalEquals(a.name, b.name) && a.address == b.address;
}

void to_json(nlohmann::json& json, const SenderProfile& profile)
{
    json = nlohmann::json{{"id", profile.id}, {"name", profile.name}, {"address", profile.address}};
}

} // namespace postwick::stores

std::size_t std::hash<postwick::stores::SenderProfile>::operator()(const postwick::stores::SenderProfile& profile) const
{
    // The id is hashed as plain bytes, matching the plain == that operator== uses for it.
    std::size_t seed = std::hash<std::string>{}(profile.id);
    postwick::shipping::hashCombine(seed, postwick::text::canonicalHash(profile.name));
    postwick::shipping::hashCombine(seed, std::hash<postwick::shipping::ShippoAddress>{}(profile.address));
    return seed;
}
