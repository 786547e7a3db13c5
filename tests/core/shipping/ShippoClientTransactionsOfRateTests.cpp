// Looking up what became of a rate: the transactions list's rate filter, read under a given key.
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ShippoClientFixture.h"
#include "core/shipping/ShippoError.h"

namespace postwick::shipping {
namespace {

using nlohmann::json;
using testdata::ShippoClientFixture;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

const std::string liveToken = "shippo_live_0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c";

class TransactionsOfRateTest : public ShippoClientFixture {};

TEST_F(TransactionsOfRateTest, TransactionsOfRate_ManyPagesOfOtherRates_OnlyThatRatesAcrossPagesInTheKeysMode)
{
    json seeded = json::array();
    // 250 others, then two of the rate far apart: the filter, not the first page, finds them.
    for (int i = 0; i < 250; ++i) {
        seeded.push_back({{"rate", "other" + std::to_string(i)}, {"object_created", "2026-06-15T10:00:00.000Z"}});
    }
    // With no test flag, t-new and t-old come back under the test key newest first (12:00 before
    // 09:00). t-live is marked test false, so it is left out of that list.
    seeded.push_back({{"object_id", "t-new"}, {"rate", "wanted"}, {"object_created", "2026-06-15T12:00:00.000Z"}});
    seeded.push_back({{"object_id", "t-old"}, {"rate", "wanted"}, {"object_created", "2026-06-15T09:00:00.000Z"}});
    seeded.push_back(
        {{"object_id", "t-live"}, {"rate", "wanted"}, {"test", false}, {"object_created", "2026-06-15T11:00:00.000Z"}});
    sandbox.seedTransactions(seeded);

    std::vector<std::string> ids;
    for (const auto& transaction : client.transactionsOfRate("wanted", testdata::testToken).items) {
        ids.push_back(transaction.objectId);
    }
    EXPECT_THAT(ids, ElementsAre("t-new", "t-old"));
    // Under the live-prefixed key only the entry marked test false is expected, so the client must
    // send the key it is given rather than the active one.
    const auto live = client.transactionsOfRate("wanted", liveToken).items;
    ASSERT_EQ(live.size(), 1u);
    EXPECT_EQ(live.front().objectId, "t-live");
    // A rate nothing was bought with gives an empty list, not an error.
    EXPECT_THAT(client.transactionsOfRate("never-bought", testdata::testToken).items, IsEmpty());

    // The given key, not the active one, went with each request.
    bool liveAsked = false;
    for (const auto& request : sandbox.requests()) {
        // Only requests filtered on the wanted rate count here. value() falls back to an empty
        // string for a request whose query has no rate.
        if (request["query"].value("rate", "") == "wanted") {
            liveAsked = liveAsked || request.value("authorization", "") == "<live token>";
        }
    }
    EXPECT_TRUE(liveAsked);
}

TEST_F(TransactionsOfRateTest, TransactionsOfRate_FollowsPagesKeepingTheFilter)
{
    json seeded = json::array();
    // 130 entries on one rate are more than the 100 a page holds (the results=100 in the next
    // test's link). The client must follow the next link and still apply the rate filter.
    for (int i = 0; i < 130; ++i) {
        seeded.push_back({{"rate", "busy"}, {"object_created", "2026-06-15T10:00:00.000Z"}});
    }
    sandbox.seedTransactions(seeded);
    const auto listed = client.transactionsOfRate("busy", testdata::testToken);
    EXPECT_EQ(listed.items.size(), 130u);
    EXPECT_FALSE(listed.truncated);
    // The first page by the client's path, the second by the stand-in's link.
    EXPECT_EQ(sandbox.count("GET /transactions"), 1);
    EXPECT_EQ(sandbox.count("GET /transactions/"), 1);
}

TEST_F(TransactionsOfRateTest, TransactionsOfRate_EmptyPageThatStillLinksOn_ReportedCut)
{
    json seeded = json::array();
    for (int i = 0; i < 130; ++i) {
        seeded.push_back({{"rate", "busy"}, {"object_created", "2026-06-15T10:00:00.000Z"}});
    }
    sandbox.seedTransactions(seeded);
    // A next link that still carries the rate filter, handed back by an injected empty page so the
    // client has somewhere further to go.
    const std::string link = sandbox.apiRoot() + "transactions/?results=100&page=3&rate=busy";
    struct Case {
        std::string name;
        // The page answered empty: "/transactions" the first, "/transactions/" a linked one.
        std::string path;
        json next;
        std::size_t items;
        bool truncated;
    };
    // Traces: an empty first page that links on gives 0 items, cut. An empty second page gives the
    // 100 from page one, cut. An empty first page with no link is a complete empty list.
    const std::vector<Case> cases{
        {"empty first page that links on", "/transactions", link, 0, true},
        {"empty second page that links on", "/transactions/", link, 100, true},
        {"empty first page, no link: the whole list", "/transactions", nullptr, 0, false},
    };
    // Each case injects one empty 200 answer (times 1) on its path, then lists again against the
    // same seeded data.
    for (const Case& c : cases) {
        sandbox.fault({{"method", "GET"},
                       {"path", c.path},
                       {"status", 200},
                       {"body", {{"next", c.next}, {"previous", nullptr}, {"results", json::array()}}},
                       {"times", 1}});
        const auto listed = client.transactionsOfRate("busy", testdata::testToken);
        EXPECT_EQ(listed.items.size(), c.items) << c.name;
        EXPECT_EQ(listed.truncated, c.truncated) << c.name;
    }
}

TEST_F(TransactionsOfRateTest, TransactionsOfRate_IdThatWouldChangeTheQuery_RefusedBeforeAnyRequest)
{
    // Each id would change or break the query string: empty, an added parameter, a space, a
    // percent escape, a fragment, non-ASCII. Each must throw.
    for (const std::string id : {"", "a&results=1", "a b", "a%26b", "a#b", "é"}) {
        EXPECT_THROW((void)client.transactionsOfRate(id, testdata::testToken), ShippoError) << id;
    }
    // A count of zero shows the id is checked before any request goes out.
    EXPECT_EQ(sandbox.count("GET /transactions"), 0);
}

TEST_F(TransactionsOfRateTest, TransactionsOfRate_EmptyToken_NoTokenError)
{
    // An empty key must fail with the NoToken kind, not some other error.
    try {
        (void)client.transactionsOfRate("wanted", "");
        FAIL() << "no error";
    }
    catch (const ShippoError& error) {
        EXPECT_EQ(error.kind(), ShippoError::Kind::NoToken);
    }
}

} // namespace
} // namespace postwick::shipping
