#include "core/label/RequestedPurchase.h"

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/TransportError.h"
#include "core/shipping/ShippoError.h"

using namespace postwick;
using namespace postwick::label;

namespace {

using namespace std::chrono_literals;

shipping::ShippoTransaction transaction(std::string id, std::string status)
{
    shipping::ShippoTransaction made;
    made.objectId = std::move(id);
    made.status = std::move(status);
    return made;
}

TEST(RequestedPurchaseTest, Findings_CarriersAnswers_RecordWaitOrDrop)
{
    stores::RequestedLabel entry;
    entry.rateId = "rate_1";
    entry.row.createdAt = std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} + 18h;
    struct Case {
        std::string name;
        std::vector<shipping::ShippoTransaction> transactions;
        std::chrono::minutes after;
        std::vector<std::string> bought;
        bool askAgain;
        bool nothingBought;
    };
    const std::vector<Case> cases{
        {"bought", {transaction("t1", "SUCCESS")}, 1min, {"t1"}, false, false},
        {"bought twice (a second press)",
         {transaction("t2", "SUCCESS"), transaction("t1", "SUCCESS")},
         1min,
         {"t2", "t1"},
         false,
         false},
        {"lower-case status is no pending one", {transaction("t1", "success")}, 1min, {"t1"}, false, false},
        {"refunded since: still a label bought", {transaction("t1", "REFUNDED")}, 1min, {"t1"}, false, false},
        {"still queued", {transaction("t1", "QUEUED")}, 120min, {}, true, false},
        {"one bought, one still waiting",
         {transaction("t1", "SUCCESS"), transaction("t2", "WAITING")},
         1min,
         {"t1"},
         true,
         false},
        {"nothing yet, limits not past", {}, 59min, {}, true, false},
        {"nothing, limits long past", {}, 60min, {}, false, true},
        {"failed purchase only, limits long past", {transaction("t1", "ERROR")}, 61min, {}, false, true},
        {"failed purchase only, soon after", {transaction("t1", "ERROR")}, 5min, {}, true, false},
    };
    for (const Case& c : cases) {
        const auto found = RequestedPurchase::findings(entry, c.transactions, entry.row.createdAt + c.after);
        std::vector<std::string> ids;
        for (const auto& t : found.bought) {
            ids.push_back(t.objectId);
        }
        EXPECT_EQ(ids, c.bought) << c.name;
        EXPECT_EQ(found.askAgain, c.askAgain) << c.name;
        EXPECT_EQ(found.nothingBought, c.nothingBought) << c.name;
    }
}

TEST(RequestedPurchaseTest, MayHaveBought_ByFailure)
{
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(platform::TransportError("reset", false, true)));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(platform::TransportError("timed out", true, true)));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(platform::TransportError("no route", false, false)));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(shipping::ShippoError::http(502, "bad gateway")));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(shipping::ShippoError::http(0, "")));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(shipping::ShippoError::rateLimited(2s, "")));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(shipping::ShippoError::validation("rate: not found")));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(shipping::ShippoError::api("Label purchase failed.")));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(shipping::ShippoError::noToken()));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(DecodingError("odd answer")));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(CancelledError()));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(SystemError("disk full")));
}

} // namespace
