#pragma once

#include <chrono>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace postwick::stores {

// One reported failure in the error log.
struct APIErrorEntry {
    std::string id; // upper-case UUID
    std::chrono::system_clock::time_point date;
    std::string context; // where it happened ("Get Rates")
    std::string detail;  // the error's text
};

// {"id": UUID text, "date": seconds since 2001-01-01 UTC, "context", "detail"}; all four
// required when reading. Throws DecodingError.
void to_json(nlohmann::json& json, const APIErrorEntry& entry);
void from_json(const nlohmann::json& json, APIErrorEntry& entry);

} // namespace postwick::stores
