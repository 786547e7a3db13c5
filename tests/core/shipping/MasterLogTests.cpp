/*
 * Checks MasterLog, which builds a log from Shippo transactions and listed shipments. entriesFor
 * keeps transactions created within a window of local days and drops errors and undated rows. It
 * sorts newest first and describes each row from its PW metadata or else from the shipment whose
 * rates hold the transaction's rate. MasterLog::of also reports whether the log may be incomplete.
 * The helpers decode JSON arrays in list order, so tests control input order.
 */
#include "core/shipping/MasterLog.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/shipping/ShippoShipmentListed.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/shipping/TransactionJson.h"
#include "core/text/Dates.h"

namespace postwick::shipping {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using ::testing::SizeIs;
using TimePoint = std::chrono::system_clock::time_point;
using namespace testdata;

std::vector<ShippoTransaction> transactions(const json& list)
{
    std::vector<ShippoTransaction> records;
    for (const auto& t : list) {
        records.push_back(ShippoTransaction::fromJson(t));
    }
    return records;
}

std::vector<ShippoShipmentListed> shipments(const json& list)
{
    std::vector<ShippoShipmentListed> records;
    for (const auto& s : list) {
        records.push_back(ShippoShipmentListed::fromJson(s));
    }
    return records;
}

TEST(MasterLogEntriesTest, EntriesFor_DayWindow_FromStartOfFirstDayToStartOfDayAfterLast)
{
    // day() is used as the start of a local day, and addLocalDays steps by calendar day rather
    // than by 24 hours.
    const TimePoint start = day();
    const TimePoint next = text::addLocalDays(start, 1);
    const auto list = transactions(json::array({
        transactionAt(start - 1s, "before"),
        transactionAt(start, "first"),
        transactionAt(next - 1s, "last"),
        transactionAt(next, "after"),
    }));
    // The window runs from the start of the first time's local day to the start of the day after
    // the second's. Within one day the order of the times does not matter. Here start+17h gives
    // start and start+9h gives next, so "before" at start-1s and "after" at next fall out.
    const auto entries = MasterLog::entriesFor(list, {}, start + 17h, start + 9h);
    ASSERT_THAT(entries, SizeIs(2));
    EXPECT_EQ(entries[0].id, "last");
    EXPECT_EQ(entries[1].id, "first");
    EXPECT_EQ(entries[1].date, start);

    // When the first time's day is after the second's, the window runs from next to next and holds
    // nothing.
    EXPECT_TRUE(MasterLog::entriesFor(list, {}, next + 1h, start + 1h).empty());
}

// Runs with TZ=America/New_York: 2026-03-08 has 23 hours, 2026-11-01 has 25.
TEST(MasterLogEntriesTest, EntriesFor_DaylightSavingDays_WindowIsTheWholeLocalDay)
{
    // Each UTC instant lies inside its local day. A fixed 24-hour window would wrongly take
    // "after" on the 23-hour day and wrongly drop "last" on the 25-hour day.
    for (const auto& [noon, hours] : {std::pair{"2026-03-08T16:00:00Z", 23h}, std::pair{"2026-11-01T17:00:00Z", 25h}}) {
        const TimePoint start = text::startOfLocalDay(*text::parseIso8601(noon));
        const auto list = transactions(json::array({
            transactionAt(start - 1s, "before"),
            transactionAt(start, "first"),
            transactionAt(start + hours - 1s, "last"),
            transactionAt(start + hours, "after"),
        }));
        std::vector<std::string> ids;
        for (const auto& e : MasterLog::entriesFor(list, {}, start + 12h, start + 12h)) {
            ids.push_back(e.id);
        }
        EXPECT_THAT(ids, ::testing::ElementsAre("last", "first")) << noon;
    }
}

TEST(MasterLogEntriesTest, Of_CutShipmentList_TruncatedOnlyWhenARowFoundNoShipment)
{
    const TimePoint at = day() + 10h;
    // ours carries full PW metadata, so it needs no shipment even though its rate is listed
    // nowhere. rateless has no rate to look up.
    const auto ours =
        transactionAt(at, "ours", {{"metadata", "PW|Jane|SF CA|USPS Priority Mail|8.19"}, {"rate", "r-gone"}});
    const auto listed = transactionAt(at, "listed", {{"rate", "r-listed"}});
    const auto unlisted = transactionAt(at, "unlisted", {{"rate", "r-gone"}});
    const auto rateless = transactionAt(at, "rateless");
    const auto shipmentList = shipments(json::array({{{"object_id", "s1"}, {"rates", {rate("r-listed")}}}}));
    struct Case {
        json rows;
        bool transactionsCut;
        bool shipmentsCut;
        bool truncated;
    };
    // Truncation is set if the transaction list was cut, or if the shipment list was cut and a row
    // needed a shipment and found none. Case one: listed finds s1, ours uses metadata and rateless
    // has nothing to seek, so no truncation. Case two: unlisted finds nothing while shipments are
    // cut. Case three: the shipment list is whole, so a miss is final.
    const Case cases[] = {
        {json::array({ours, listed, rateless}), false, true, false},
        {json::array({ours, unlisted}), false, true, true},
        {json::array({ours, unlisted}), false, false, false},
        {json::array({ours}), true, false, true},
        {json::array(), false, true, false},
    };
    for (const Case& c : cases) {
        // Both times fall on the same day, so every row dated at is inside the window and the
        // count of entries equals the count of rows.
        const auto log = MasterLog::of(transactions(c.rows), c.transactionsCut, shipmentList, c.shipmentsCut, at, at);
        EXPECT_EQ(log.truncated, c.truncated) << c.rows.dump() << c.transactionsCut << c.shipmentsCut;
        EXPECT_EQ(log.entries.size(), c.rows.size());
    }
}

TEST(MasterLogEntriesTest, EntriesFor_ErrorAndUndated_LeftOut)
{
    const TimePoint at = day() + 10h;
    // Only an exact upper-case "ERROR" is dropped. A lower-case "error" stays and shows as
    // "Error". A null creation time, a time without the ISO T, and a bare date all count as
    // undated, while a stamp in whole seconds is read.
    const auto list = transactions(json::array({
        transactionAt(at, "failed", {{"status", "ERROR"}}),
        transactionAt(at, "lower", {{"status", "error"}}),
        transactionAt(at, "undated", {{"object_created", nullptr}}),
        transactionAt(at, "garbled", {{"object_created", "2026-03-05 10:00:00"}}),
        transactionAt(at, "bare date", {{"object_created", "2026-03-05"}}),
        transactionAt(at, "whole seconds", {{"object_created", stamp(at)}}),
    }));
    const auto entries = MasterLog::entriesFor(list, {}, day(), day());
    ASSERT_THAT(entries, SizeIs(2));
    EXPECT_EQ(entries[0].id, "lower");
    EXPECT_EQ(entries[0].statusDisplay(), "Error");
    EXPECT_EQ(entries[1].id, "whole seconds");
}

TEST(MasterLogEntriesTest, EntriesFor_Descriptions_FromMetadataElseFromShipment)
{
    const TimePoint at = day() + 10h;
    // s1 has a full address and three rates. s2 has no address. s3 and s4 both list r-later, and
    // s4 comes later with an empty state.
    const json shipmentList = json::array({
        {{"object_id", "s1"},
         {"address_to", {{"name", "Ann Buyer"}, {"company", "Acme"}, {"city", "Portland"}, {"country", "us"}}},
         {"rates", {rate("r-meta"), rate("r-full"), rate("r-token", {{"token", "usps_priority"}}, "x")}}},
        {{"object_id", "s2"}, {"rates", {rate("r-noaddress", json::object(), "5.5")}}},
        {{"object_id", "s3"}, {"address_to", {{"city", "Salem"}, {"state", "OR"}}}, {"rates", {rate("r-later")}}},
        {{"object_id", "s4"}, {"address_to", {{"city", "Bend"}, {"state", ""}}}, {"rates", {rate("r-later")}}},
    });
    struct Case {
        json metadata;
        const char* rate;
        const char* recipient;
        const char* company;
        const char* place;
        const char* country;
        const char* service;
        double amount;
    };
    // PW metadata must have exactly five fields, start at the first character and use an
    // upper-case tag. Otherwise the shipment is used: its name is upper-cased and its country kept
    // as given. An unreadable amount gives 0 but keeps the other fields. For r-later the later
    // shipment s4 wins, giving "Bend" with the empty state left out. An unknown or absent rate
    // gives "—".
    const Case cases[] = {
        {"PW|Jane Roe|San Francisco CA|USPS Priority Mail|8.19", "r-meta", "JANE ROE", "", "San Francisco CA", "",
         "USPS Priority Mail", 8.19},
        {"PW|Jane|SF CA|FedEx Ground|abc", "r-meta", "JANE", "", "SF CA", "", "FedEx Ground", 0},
        {"PW|Jane|SF CA|USPS X|8.19|extra", "r-full", "ANN BUYER", "Acme", "Portland", "us", "USPS Priority Mail",
         8.19},
        {"pw|Jane|SF CA|USPS X|8.19", "r-full", "ANN BUYER", "Acme", "Portland", "us", "USPS Priority Mail", 8.19},
        {" PW|Jane|SF CA|USPS X|8.19", "r-full", "ANN BUYER", "Acme", "Portland", "us", "USPS Priority Mail", 8.19},
        {nullptr, "r-token", "ANN BUYER", "Acme", "Portland", "us", "USPS usps_priority", 0},
        {nullptr, "r-noaddress", "—", "", "", "", "USPS Unknown", 5.5},
        {nullptr, "r-later", "—", "", "Bend", "", "USPS Priority Mail", 8.19},
        {"", "unknown", "—", "", "", "", "—", 0},
        {nullptr, nullptr, "—", "", "", "", "—", 0},
    };
    for (const Case& c : cases) {
        json t = transactionAt(at, "t", {{"metadata", c.metadata}});
        if (c.rate != nullptr) {
            t["rate"] = c.rate;
        }
        const auto entries = MasterLog::entriesFor(transactions(json::array({t})), shipments(shipmentList), at, at);
        ASSERT_THAT(entries, SizeIs(1));
        const MasterEntry& e = entries[0];
        // The label names the case in failure messages: the metadata text if any, else the rate,
        // else a dash.
        const std::string label = c.metadata.is_string() ? c.metadata.get<std::string>() : c.rate ? c.rate : "-";
        EXPECT_EQ(e.recipient, c.recipient) << label;
        EXPECT_EQ(e.company, c.company) << label;
        EXPECT_EQ(e.place, c.place) << label;
        EXPECT_EQ(e.country, c.country) << label;
        EXPECT_EQ(e.service, c.service) << label;
        EXPECT_DOUBLE_EQ(e.amount, c.amount) << label;
        // Tracking, link and the test flag come from the transaction fixture in every case,
        // whichever source filled the description.
        EXPECT_EQ(e.tracking, "9205590164917337534322");
        EXPECT_EQ(e.trackingURL, "https://tools.usps.com/x");
        EXPECT_TRUE(e.test);
    }
}

TEST(MasterLogEntriesTest, EntriesFor_Order_NewestFirstEqualTimesKeepListOrder)
{
    const TimePoint at = day() + 10h;
    const auto entries = MasterLog::entriesFor(transactions(json::array({
                                                   transactionAt(at, "a"),
                                                   transactionAt(at + 1h, "newest"),
                                                   transactionAt(at, "b"),
                                                   transactionAt(at - 1h, "oldest"),
                                                   transactionAt(at, "c"),
                                               })),
                                               {}, at, at);
    std::vector<std::string> ids;
    for (const auto& e : entries) {
        ids.push_back(e.id);
    }
    // Sorting is stable: the three rows sharing one time keep their list order between the newer
    // and older rows.
    EXPECT_THAT(ids, ::testing::ElementsAre("newest", "a", "b", "c", "oldest"));
}

TEST(MasterEntryTest, StatusDisplay_MappedOrCapitalised)
{
    // Known statuses are mapped in any case, and "waiting" joins "QUEUED" as Processing. Anything
    // else gets the first letter of each word upper-cased and the rest lower-cased; an underscore
    // starts a new word just as a blank does. Empty stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"SUCCESS", "Printed"},
        {"success", "Printed"},
        {"REFUNDED", "Refunded"},
        {"REFUNDPENDING", "Refund Pending"},
        {"QUEUED", "Processing"},
        {"waiting", "Processing"},
        {"REFUNDREJECTED", "Refundrejected"},
        {"REFUND_PENDING", "Refund_Pending"},
        {"ERROR", "Error"},
        {"two WORDS", "Two Words"},
        {"", ""},
    };
    for (const auto& [status, shown] : cases) {
        MasterEntry entry;
        entry.status = status;
        EXPECT_EQ(entry.statusDisplay(), shown) << status;
    }
}

} // namespace
} // namespace postwick::shipping
