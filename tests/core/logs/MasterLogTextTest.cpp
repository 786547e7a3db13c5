/*
 * Tests the master log texts: the summary line, the CSV export compared byte for byte with a
 * stored fixture, the table cell formats, and the export and SCAN form file names. Times are built
 * from ISO 8601 strings, and the expected local times assume the New York zone named in the
 * file-name test.
 */
#include "core/logs/MasterLogText.h"

#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "core/logs/ScanFormText.h"
#include "core/text/Dates.h"

namespace postwick::logs {
namespace {

using shipping::MasterEntry;

// Dereferences the parse result unchecked, so each literal passed here must be a valid ISO 8601
// time.
TimePoint at(const char* iso)
{
    return *text::parseIso8601(iso);
}

// Sets only what the summary reads: the count and the amount and status of each entry.
MasterEntry entry(double amount, std::string status)
{
    MasterEntry e;
    e.id = "t";
    e.amount = amount;
    e.status = std::move(status);
    return e;
}

// Opened in binary mode so line endings and non-ASCII bytes reach the comparison exactly as stored
// in the fixture.
std::string fixture(const char* name)
{
    std::ifstream in(std::string(POSTWICK_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Every entry is counted but only SUCCESS amounts, matched without regard to case, are summed:
// 5.00 + 7.25 gives $12.25 while the refunded 9.99 is left out, and an empty list still prints a
// zero line.
TEST(MasterLogText, SummaryLine_Table_CountsEveryRowSumsOnlySuccess)
{
    const struct {
        std::vector<MasterEntry> entries;
        std::string expected;
    } cases[] = {
        {{entry(5.00, "SUCCESS"), entry(7.25, "SUCCESS"), entry(9.99, "REFUNDED")}, "3 shipments • $12.25 postage"},
        {{}, "0 shipments • $0.00 postage"},
        {{entry(4.5, "success"), entry(3, "ERROR"), entry(2, "QUEUED")}, "3 shipments • $4.50 postage"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(summaryLine(c.entries), c.expected);
    }
}

// The three entries cover a quote and a comma inside fields, an absent date, a line break inside a
// field, non-ASCII names and a test flag; an empty list yields just the header line.
TEST(MasterLogText, MasterLogCSV_QuotesLineBreaksAbsentDateNonAscii_EqualsFixtureBytes)
{
    MasterEntry first;
    first.id = "t1";
    first.date = at("2024-03-07T20:04:00Z");
    first.recipient = "JANE \"JJ\" DOE";
    first.company = "Acme, Inc.";
    first.place = "Portland OR";
    first.country = "US";
    first.service = "USPS Priority Mail";
    first.amount = 8.19;
    first.tracking = "9205590164917337534322";
    first.status = "SUCCESS";
    first.test = true;

    MasterEntry undated;
    undated.id = "t2";
    undated.recipient = "—";
    undated.service = "—";
    undated.status = "REFUNDED";

    MasterEntry abroad;
    abroad.id = "t3";
    abroad.date = at("2024-03-06T14:30:00Z");
    abroad.recipient = "JOSÉ MÜLLER";
    abroad.company = "Line1\nLine2";
    abroad.place = "Zürich";
    abroad.country = "CH";
    abroad.service = "FedEx International Priority";
    abroad.amount = 120.5;
    abroad.tracking = "794612345678";
    abroad.status = "queued";

    EXPECT_EQ(masterLogCSV({first, undated, abroad}), fixture("master-log-export.csv"));
    EXPECT_EQ(masterLogCSV({}),
              "Date,Time,Recipient,Company,City/State,Country,Service,Postage,Tracking,Status,Test\n");
}

TEST(MasterLogText, TableCells_DateRecipientPostage)
{
    // 20:04 UTC shows as 3:04 PM in New York; an absent date shows a dash.
    EXPECT_EQ(tableDate(at("2024-03-07T20:04:00Z")), "03/07/24, 3:04 PM");
    EXPECT_EQ(tableDate(std::nullopt), "—");
    MasterEntry e;
    e.recipient = "ANN LEE";
    // The place is appended after a comma only when it is set.
    EXPECT_EQ(tableRecipient(e), "ANN LEE");
    e.place = "Reno NV";
    EXPECT_EQ(tableRecipient(e), "ANN LEE, Reno NV");
    EXPECT_EQ(tablePostage(8.5), "$ 8.50");
}

TEST(MasterLogText, FileNames_LocalDayOfToday)
{
    // 15:00 and 23:30 in New York; the second is already 8 March in UTC.
    for (const char* now : {"2024-03-07T20:00:00Z", "2024-03-08T04:30:00Z"}) {
        EXPECT_EQ(masterLogFileName(at(now)), "Postwick Master Log 2024-03-07.csv") << now;
        EXPECT_EQ(scanFormFileName(at(now)), "SCAN Form 3-7-24.pdf") << now;
    }
    // The SCAN form name drops leading zeros from month and day and uses a two-digit year, while
    // the master log name uses a full ISO date.
    EXPECT_EQ(scanFormFileName(at("2025-11-24T17:00:00Z")), "SCAN Form 11-24-25.pdf");
}

} // namespace
} // namespace postwick::logs
