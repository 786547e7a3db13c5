/*
 * Converts error-log entries to and from JSON. to_json writes the four fields, with the date as
 * reference seconds. from_json checks the shape key by key with the two helpers and throws
 * DecodingError at the first problem.
 */
#include "core/stores/APIErrorEntry.h"

#include <nlohmann/json.hpp>

#include "core/Error.h"
#include "core/text/Dates.h"
#include "core/text/Uuid.h"

namespace postwick::stores {

namespace {

// A key that is present but null counts as missing, so {"id": null} fails here with the same
// message as a missing id.
const nlohmann::json& required(const nlohmann::json& json, const char* key)
{
    const auto found = json.find(key);
    if (found == json.end() || found->is_null()) {
        throw DecodingError(std::string("An error-log entry lacks its ") + key + ".");
    }
    return *found;
}

// A non-text value, such as a number, fails with its own message rather than being converted.
std::string requiredText(const nlohmann::json& json, const char* key)
{
    const auto& value = required(json, key);
    if (!value.is_string()) {
        throw DecodingError(std::string("An error-log entry's ") + key + " is not text.");
    }
    return value.get<std::string>();
}

} // namespace

void to_json(nlohmann::json& json, const APIErrorEntry& entry)
{
    // The date goes out as a number of reference seconds, which from_json reads back with
    // fromReferenceSeconds.
    json = nlohmann::json{
        {"id", entry.id},
        {"date", text::toReferenceSeconds(entry.date)},
        {"context", entry.context},
        {"detail", entry.detail},
    };
}

void from_json(const nlohmann::json& json, APIErrorEntry& entry)
{
    if (!json.is_object()) {
        throw DecodingError("An error-log entry is not a JSON object.");
    }
    const auto id = text::parseUuid(requiredText(json, "id"));
    if (!id) {
        throw DecodingError("An error-log entry's id is not a UUID.");
    }
    const auto& date = required(json, "date");
    // is_number accepts both integer and floating JSON numbers; either is read as a double.
    if (!date.is_number()) {
        throw DecodingError("An error-log entry's date is not a number.");
    }
    // Context and detail are checked inside this initialiser, so on any throw the entry passed in
    // is left unchanged.
    entry = APIErrorEntry{
        .id = *id,
        .date = text::fromReferenceSeconds(date.get<double>()),
        .context = requiredText(json, "context"),
        .detail = requiredText(json, "detail"),
    };
}

} // namespace postwick::stores
