#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/text/Dates.h"
#include "gui/masterlog/MasterLogModel.h"
#include "support/gui/AppStateFixture.h"

namespace postwick::gui::masterlog::testing {

using namespace std::chrono_literals;
using nlohmann::json;

// The application state at 15:00 on 7 March 2024 in New York, with the carrier-API stand-in
// holding the account's labels.
class MasterLogFixture : public state::testing::AppStateFixture {
protected:
    MasterLogFixture() { clock.set(*text::parseIso8601("2024-03-07T20:00:00Z")); }

    // 7 March 2024 at that local time.
    [[nodiscard]] static platform::TimePoint today(std::chrono::minutes at)
    {
        return text::startOfLocalDay(*text::parseIso8601("2024-03-07T20:00:00Z")) + at;
    }

    // A label of ours created at that time, with its tracking and our metadata.
    [[nodiscard]] static json label(const std::string& id, platform::TimePoint created, json extra = json::object())
    {
        json t = {
            {"object_id", id},
            {"status", "SUCCESS"},
            {"object_created", text::formatIso8601(created)},
            {"metadata", "PW|Ann Lee|Reno NV|USPS Priority Mail|8.19"},
            {"tracking_number", "9205590164917337534322"},
            {"tracking_url_provider", "https://tools.usps.com/go/TrackConfirmAction?tLabels=9205590164917337534322"},
            {"test", true}};
        t.merge_patch(extra);
        return t;
    }

    void seed(const json& transactions) { carrierControl("POST", "/__control/transactions", transactions); }

    // Three labels of today: one without tracking, one refunded without a tracking page.
    void seedThree()
    {
        seed(json::array({label("t-full", today(9h)), label("t-no-tracking", today(10h), {{"tracking_number", ""}}),
                          label("t-no-url", today(11h), {{"tracking_url_provider", ""}, {"status", "REFUNDED"}})}));
    }

    void useKey()
    {
        keys.set(state::testing::TestToken, "Desk test");
        ASSERT_TRUE(waitUntil([&] { return state->keyMode() != state::KeyMode::None; }));
    }

    [[nodiscard]] int listLoads() { return carrierCount("GET /transactions"); }

    void loadAndWait(MasterLogModel& model)
    {
        (void)model.load();
        ASSERT_TRUE(waitUntil([&] { return !model.busy(); }));
    }
};

} // namespace postwick::gui::masterlog::testing
