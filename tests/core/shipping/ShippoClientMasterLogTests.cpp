// The master log against the carrier-API stand-in: paging cutoffs, the page limit and foreign links.
#include <mutex>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ShippoClientFixture.h"
#include "TransactionJson.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/Sleeper.h"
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

// Fixture for master-log tests. Each test gets a fresh sandbox, and `seedLabels` lays out evenly
// spaced labels. With `first` = day start + 1 h and `step` = 5 s, label 4099 lands 20 495 s later,
// still inside the same day.
class MasterLogTest : public ShippoClientFixture {
protected:
    // Labels "t0", "t1", … created `step` apart from `first` on.
    void seedLabels(int count, TimePoint first, std::chrono::seconds step)
    {
        json seeded = json::array();
        for (int i = 0; i < count; ++i) {
            // Label i is created at first + step·i with id "t<i>". The sandbox pages them newest
            // first, so "t0" is the last entry of the log.
            seeded.push_back(transactionAt(first + step * i, "t" + std::to_string(i)));
        }
        sandbox.seedTransactions(seeded);
    }
};

// Pages of 100, newest first. Page 1 holds the 30 "late" labels and then "early119" down to
// "early50", which is still after the day's start, so page 2 is read. Page 2 holds "early49" down
// to "early0" and then the 20 labels from the day before, which end the paging and are left out.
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
    // The shipment is created 30 h before the day starts, yet it is still found. The shipment list
    // is read further back than the labels, so a label's rate can be matched to its shipment.
    sandbox.seedShipments(json::array({{{"object_created", stamp(start - 30h)},
                                        {"address_to", {{"name", "Ann Buyer"}, {"city", "Portland"}}},
                                        {"rates", {rate("rate-early")}}}}));

    // Both ends of the range are one afternoon moment, yet the log is expected to cover that whole
    // day from its start.
    const auto log = client.masterLog(start + 15h, start + 15h);
    EXPECT_FALSE(log.truncated);
    ASSERT_THAT(log.entries, SizeIs(150));
    EXPECT_EQ(log.entries.front().id, "late29");
    // The recipient comes from the second field of the label's metadata, upper-cased.
    EXPECT_EQ(log.entries.front().recipient, "JANE");
    EXPECT_EQ(log.entries.back().id, "early0");
    // The "early" labels have no metadata name, so the name comes from the `address_to` of the
    // shipment holding their rate, upper-cased.
    EXPECT_EQ(log.entries.back().recipient, "ANN BUYER");
    // The first page goes out as a relative path.
    EXPECT_EQ(sandbox.count("GET /transactions"), 1);
    EXPECT_EQ(sandbox.count("GET /transactions/"), 1); // the second page, by its absolute link
}

// 4100 labels at 100 a page would need 41 pages. The client stops at 40 pages, keeps 4000 entries
// and flags the log as truncated instead of throwing.
TEST_F(MasterLogTest, MasterLog_MoreThanFortyPages_TruncatedAndSaysSo)
{
    const TimePoint start = day();
    seedLabels(4100, start + 1h, 5s);
    const auto log = client.masterLog(start, start);
    EXPECT_TRUE(log.truncated);
    EXPECT_THAT(log.entries, SizeIs(4000));
    EXPECT_EQ(sandbox.count("GET /transactions") + sandbox.count("GET /transactions/"), 40);
}

// A single label, but 4100 shipments all inside the range. The shipment paging hits the 40-page
// cap, which alone sets `truncated`. The one label is still listed.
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

// 101 labels force a second page. Each scenario rewrites the "next" link to a different host, a
// different port or a different scheme. Every one must be refused before it is requested.
TEST_F(MasterLogTest, MasterLog_NextLinkToAnotherOrigin_StopsWithBadPathBeforeFollowing)
{
    const TimePoint start = day();
    seedLabels(101, start + 1h, 1min);
    const std::string port = std::to_string(sandbox.port());
    for (const std::string& foreign :
         {"http://127.0.0.2:" + port, "http://127.0.0.1:" + std::to_string(sandbox.port() + 1),
          "https://127.0.0.1:" + port}) {
        // The scenario is replaced on each pass, so page 1 is fetched anew every time.
        sandbox.scenario({{"nextOrigin", foreign}});
        try {
            (void)client.masterLog(start, start);
            ADD_FAILURE() << "no error: " << foreign;
        }
        catch (const ShippoError& e) {
            EXPECT_EQ(e.kind(), ShippoError::Kind::Api);
            // The error text carries the rejected link verbatim, query included.
            EXPECT_EQ(std::string(e.what()), "Bad API path: " + foreign + "/transactions/?results=100&page=2");
        }
    }
    // Zero over all three passes: the origin check runs before any request to the link.
    EXPECT_EQ(sandbox.count("GET /transactions/"), 0);
}

// With nothing seeded, the first page is empty. No "next" page is requested and the log is neither
// filled nor truncated.
TEST_F(MasterLogTest, MasterLog_EmptyFirstPage_OneRequestNoRows)
{
    const auto log = client.masterLog(day(), day());
    EXPECT_TRUE(log.entries.empty());
    EXPECT_FALSE(log.truncated);
    EXPECT_EQ(sandbox.count("GET /transactions"), 1);
    EXPECT_EQ(sandbox.count("GET /transactions/"), 0);
    // Every list request carries the token, GETs included.
    for (const auto& request : sandbox.requests()) {
        EXPECT_EQ(request["authorization"], "ShippoToken " + testToken) << request["path"];
    }
}

// 100 labels one minute apart starting exactly at the day's start. Page 1 bottoms out at "t0",
// equal to the cutoff rather than before it. The client therefore reads page 2, where "yesterday"
// lies before the cutoff and stops the paging without being listed.
TEST_F(MasterLogTest, MasterLog_PageEndsExactlyAtCutoff_PagingGoesOn)
{
    const TimePoint start = day();
    json seeded = json::array();
    for (int i = 0; i < 100; ++i) {
        seeded.push_back(transactionAt(start + std::chrono::minutes(i), "t" + std::to_string(i)));
    }
    seeded.push_back(transactionAt(start - 1h, "yesterday"));
    sandbox.seedTransactions(seeded);
    // The day's first page reaches back to the cutoff itself, not before it: the next page is read.
    const auto log = client.masterLog(start + 9h, start + 9h);
    EXPECT_THAT(log.entries, SizeIs(100));
    EXPECT_EQ(sandbox.count("GET /transactions/"), 1);
}

// The shipment cutoff lies 48 h before the label cutoff. This lets a shipment created up to two
// days earlier still name the recipient of a label bought on the day.
TEST_F(MasterLogTest, MasterLog_ShipmentsReadTwoDaysFurtherBack)
{
    const TimePoint start = day();
    // 172 800 s = 48 h.
    const TimePoint cutoff = start - 172'800s;
    json shipments = json::array();
    // Page 1 reaches back to half an hour after the shipments' cutoff: paging must go on.
    for (int i = 0; i < 100; ++i) {
        shipments.push_back({{"object_created", stamp(cutoff + 30min + std::chrono::seconds(i))}});
    }
    // Page 2 crosses the cutoff by a second and holds the rate of a label of the day.
    shipments.push_back({{"object_created", stamp(cutoff + 10min)},
                         {"address_to", {{"name", "Ann Buyer"}}},
                         {"rates", {rate("r-lead")}}});
    for (int i = 0; i < 99; ++i) {
        shipments.push_back({{"object_created", stamp(cutoff - 1s - std::chrono::seconds(i))}});
    }
    // Page 3 lies beyond the cutoff and is never read.
    shipments.push_back(
        {{"object_created", stamp(cutoff - 1h)}, {"address_to", {{"name", "Too Old"}}}, {"rates", {rate("r-old")}}});
    sandbox.seedShipments(shipments);
    sandbox.seedTransactions(json::array({transactionAt(start + 2h, "lead", {{"rate", "r-lead"}}),
                                          transactionAt(start + 1h, "old", {{"rate", "r-old"}})}));

    // Entries are newest first, so "lead" (2 h into the day) comes before "old" (1 h).
    const auto log = client.masterLog(start, start);
    ASSERT_THAT(log.entries, SizeIs(2));
    EXPECT_EQ(log.entries[0].recipient, "ANN BUYER");
    // "old" has its rate only in the unread page 3, so its recipient is shown as an em dash.
    EXPECT_EQ(log.entries[1].recipient, "\u2014");
    EXPECT_FALSE(log.truncated);
    // Two shipment pages in total: page 3 is never requested.
    EXPECT_EQ(sandbox.count("GET /shipments") + sandbox.count("GET /shipments/"), 2);
}

// 250 labels make three pages. The fault skips its first match (page 2) and fails the second (page
// 3) with a 502. The whole call then throws, and no partly filled log comes back.
TEST_F(MasterLogTest, MasterLog_FailureOnThirdPage_ThatErrorNoPartialLog)
{
    const TimePoint start = day();
    seedLabels(250, start + 1h, 1min);
    sandbox.fault({{"method", "GET"}, {"path", "/transactions/"}, {"skip", 1}, {"status", 502}, {"body", "gateway"}});
    try {
        (void)client.masterLog(start, start);
        FAIL() << "no error";
    }
    catch (const ShippoError& e) {
        EXPECT_EQ(std::string(e.what()), "Shippo HTTP 502: gateway");
    }
    // One request for each page that was tried.
    EXPECT_EQ(sandbox.count("GET /transactions") + sandbox.count("GET /transactions/"), 3);
}

// Each fault fires once, so a failing shipment list and a failing label list are each tried on a
// fresh call. The second call's error text shows the label-list failure.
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

// One list GET per minute: the second list request is refused. The fake sleeper advances only the
// fake clock, never the sandbox's real-time window. Every retry is therefore refused too, and the
// call ends with a 429 error.
TEST_F(MasterLogTest, MasterLog_ListStaysRateLimited_SaysTheCarrierIsLimiting)
{
    sandbox.scenario({{"listGetsPerMinute", 1}});
    try {
        (void)client.masterLog(day(), day());
        FAIL() << "no error";
    }
    catch (const ShippoError& e) {
        EXPECT_EQ(e.kind(), ShippoError::Kind::Http);
        EXPECT_EQ(e.status(), 429);
        // The stand-in's window is real time; the fake clock has passed its reset by the last try.
        EXPECT_EQ(std::string(e.what()), "Shippo is limiting requests \u2014 try again in 1 s.");
    }
    // However far off the reset seems, no single wait exceeds a minute.
    for (const auto pause : sleeper.pauses()) {
        EXPECT_LE(pause, 60s);
    }
}

// Each pause lets the stand-in's rate window pass, as a real minute would.
class RateWindowSleeper final : public platform::Sleeper {
public:
    // Holds a reference to the sandbox, so the sandbox must outlive this sleeper.
    explicit RateWindowSleeper(test::CarrierApiSandbox& sandbox)
        : m_sandbox(sandbox)
    {
    }

    // Checks for cancellation before recording, so a cancelled wait leaves no pause behind and
    // does not reset the window.
    void sleep(std::chrono::milliseconds duration, const platform::CancellationToken* cancel) override
    {
        if (cancel != nullptr) {
            cancel->throwIfCancelled();
        }
        // The mutex lets `pauses()` be read while `sleep` runs on another thread.
        const std::lock_guard lock(m_mutex);
        m_pauses.push_back(duration);
        // Resetting the window stands for a minute passing without the test waiting one.
        m_sandbox.resetRateWindow();
    }

    [[nodiscard]] std::vector<std::chrono::milliseconds> pauses() const
    {
        const std::lock_guard lock(m_mutex);
        // Returns a copy taken under the lock.
        return m_pauses;
    }

private:
    test::CarrierApiSandbox& m_sandbox;
    // Mutable so the const `pauses()` can lock it.
    mutable std::mutex m_mutex;
    std::vector<std::chrono::milliseconds> m_pauses;
};

// 3000 labels 10 s apart make 30 label pages, plus at least one shipment page: 31 or more list
// GETs. At 10 per window that needs at least 4 windows, hence 3 or more pauses. The last label
// lands about 8 h 20 min after the first, still inside the day.
TEST_F(MasterLogTest, MasterLog_ThirtyPagesOnATestKey_CompletesThroughTheRateLimit)
{
    const TimePoint start = day();
    seedLabels(3000, start + 1h, 10s);
    sandbox.scenario({{"listGetsPerMinute", 10}});
    RateWindowSleeper waiting(sandbox);
    // A separate client wired to the window-resetting sleeper. The fixture's client keeps the fake
    // sleeper.
    const ShippoClient limited{config(), transport, keys, waiting, clock};

    const auto log = limited.masterLog(start, start);
    EXPECT_THAT(log.entries, SizeIs(3000));
    EXPECT_FALSE(log.truncated);
    const auto pauses = waiting.pauses();
    EXPECT_GE(pauses.size(), 3U);
    for (const auto pause : pauses) {
        EXPECT_GT(pause, 0s);
        EXPECT_LE(pause, 60s);
    }
}

} // namespace
} // namespace postwick::shipping
