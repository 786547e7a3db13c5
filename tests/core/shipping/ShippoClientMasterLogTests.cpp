// The master log against the carrier-API stand-in: paging cutoffs, the page limit and foreign links.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ShippoClientFixture.h"
#include "TransactionJson.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoError.h"
#include "core/text/Dates.h"

namespace postwick::shipping {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::SizeIs;
using TimePoint = std::chrono::system_clock::time_point;
using namespace testdata;

using MasterLogTest = ShippoClientFixture;

TEST_F(MasterLogTest, MasterLog_RangeStartsAfternoon_EveryLabelOfTheDayPresent)
{
    const TimePoint start = day();
    json seeded = json::array();
    for (int i = 0; i < 30; ++i) {
        seeded.push_back(transactionAt(start + 15h + std::chrono::minutes(i + 1), "late" + std::to_string(i),
                                       {{"metadata", "PW|Jane|SF CA|USPS Priority Mail|8.19"}}));
    }
    for (int i = 0; i < 120; ++i) {
        seeded.push_back(transactionAt(start + 1h + std::chrono::minutes(5 * i), "early" + std::to_string(i),
                                       {{"rate", "rate-early"}}));
    }
    for (int i = 0; i < 20; ++i) {
        seeded.push_back(transactionAt(start - std::chrono::minutes(30 * (i + 1)), "yesterday" + std::to_string(i)));
    }
    sandbox.seedTransactions(seeded);
    sandbox.seedShipments(json::array({{{"object_created", stamp(start - 30h)},
                                        {"address_to", {{"name", "Ann Buyer"}, {"city", "Portland"}}},
                                        {"rates", {rate("rate-early")}}}}));

    const auto log = client.masterLog(start + 15h, start + 15h);
    EXPECT_FALSE(log.truncated);
    ASSERT_THAT(log.entries, SizeIs(150));
    EXPECT_EQ(log.entries.front().id, "late29");
    EXPECT_EQ(log.entries.front().recipient, "JANE");
    EXPECT_EQ(log.entries.back().id, "early0");
    EXPECT_EQ(log.entries.back().recipient, "ANN BUYER");
    EXPECT_EQ(sandbox.count("GET /transactions"), 1);
    EXPECT_EQ(sandbox.count("GET /transactions/"), 1); // the second page, by its absolute link
}

TEST_F(MasterLogTest, MasterLog_MoreThanFortyPages_TruncatedAndSaysSo)
{
    const TimePoint start = day();
    json seeded = json::array();
    for (int i = 0; i < 4100; ++i) {
        seeded.push_back(transactionAt(start + 1h + std::chrono::seconds(5 * i), "t" + std::to_string(i)));
    }
    sandbox.seedTransactions(seeded);
    const auto log = client.masterLog(start, start);
    EXPECT_TRUE(log.truncated);
    EXPECT_THAT(log.entries, SizeIs(4000));
    EXPECT_EQ(sandbox.count("GET /transactions") + sandbox.count("GET /transactions/"), 40);
}

TEST_F(MasterLogTest, MasterLog_ShipmentListOverFortyPages_TruncatedAndSaysSo)
{
    const TimePoint start = day();
    sandbox.seedTransactions(json::array({transactionAt(start + 1h, "t0")}));
    json shipments = json::array();
    for (int i = 0; i < 4100; ++i) {
        shipments.push_back(
            {{"object_created", stamp(start + 2h + std::chrono::seconds(i))}, {"rates", json::array()}});
    }
    sandbox.seedShipments(shipments);
    const auto log = client.masterLog(start, start);
    EXPECT_TRUE(log.truncated);
    EXPECT_THAT(log.entries, SizeIs(1));
}

TEST_F(MasterLogTest, MasterLog_NextLinkToForeignHost_StopsWithBadPathBeforeFollowing)
{
    const TimePoint start = day();
    json seeded = json::array();
    for (int i = 0; i < 101; ++i) {
        seeded.push_back(transactionAt(start + 1h + std::chrono::minutes(i), "t" + std::to_string(i)));
    }
    sandbox.seedTransactions(seeded);
    const std::string foreign = "http://127.0.0.2:" + std::to_string(sandbox.port());
    sandbox.scenario({{"nextOrigin", foreign}});
    try {
        (void)client.masterLog(start, start);
        FAIL() << "no error";
    }
    catch (const ShippoError& e) {
        EXPECT_EQ(e.kind(), ShippoError::Kind::Api);
        EXPECT_EQ(std::string(e.what()), "Bad API path: " + foreign + "/transactions/?results=100&page=2");
    }
}

TEST_F(MasterLogTest, MasterLog_EitherListFails_ThatErrorThrown)
{
    sandbox.fault({{"method", "GET"}, {"path", "/shipments"}, {"status", 503}, {"body", "busy"}, {"times", 1}});
    EXPECT_THROW((void)client.masterLog(day(), day()), ShippoError);
    sandbox.fault({{"method", "GET"}, {"path", "/transactions"}, {"status", 500}, {"body", "down"}, {"times", 1}});
    try {
        (void)client.masterLog(day(), day());
        FAIL() << "no error";
    }
    catch (const ShippoError& e) {
        EXPECT_EQ(std::string(e.what()), "Shippo HTTP 500: down");
    }
}

TEST_F(MasterLogTest, MasterLog_ListRateLimited_RejectedWithItsStatus)
{
    sandbox.scenario({{"listGetsPerMinute", 1}});
    try {
        (void)client.masterLog(day(), day());
        FAIL() << "no error";
    }
    catch (const ShippoError& e) {
        EXPECT_EQ(e.kind(), ShippoError::Kind::Validation);
        EXPECT_EQ(std::string(e.what()), "Shippo rejected the request (429).");
    }
}

} // namespace
} // namespace postwick::shipping
