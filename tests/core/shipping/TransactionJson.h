#pragma once

// Transactions and rates in the carrier API's JSON shape, for the master-log tests.

#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "core/text/Dates.h"

namespace postwick::shipping::testdata {

using nlohmann::json;
using TimePoint = std::chrono::system_clock::time_point;

// The start of a local day in the middle of a month, away from any clock change.
inline TimePoint day()
{
    return text::startOfLocalDay(*text::parseIso8601("2026-03-05T12:00:00Z"));
}

inline std::string stamp(TimePoint t, bool fraction = false)
{
    std::string text = text::formatIso8601(t);
    if (fraction) {
        text.insert(text.size() - 1, ".000");
    }
    return text;
}

inline json transactionAt(TimePoint created, std::string id, json extra = json::object())
{
    json t = {{"object_id", std::move(id)},
              {"status", "SUCCESS"},
              {"object_created", stamp(created, true)},
              {"tracking_number", "9205590164917337534322"},
              {"tracking_url_provider", "https://tools.usps.com/x"},
              {"test", true}};
    t.merge_patch(extra);
    return t;
}

inline json rate(std::string id, json servicelevel = {{"name", "Priority Mail"}, {"token", "usps_priority"}},
                 std::string amount = "8.19")
{
    return {{"object_id", std::move(id)},
            {"amount", std::move(amount)},
            {"currency", "USD"},
            {"provider", "USPS"},
            {"servicelevel", std::move(servicelevel)}};
}

} // namespace postwick::shipping::testdata
