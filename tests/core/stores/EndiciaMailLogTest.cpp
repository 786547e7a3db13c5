/*
 * Checks how shipment records convert to and from tab-separated mail-log lines, and how whole
 * files of such lines are imported into and exported from a ShipmentLog. The first tests call
 * EndiciaMailLog's static parseLine, line and header directly, with no store. The fixture tests
 * open a ShipmentLog over a temporary data folder, a manually run main queue and a fake clock,
 * write import files into that folder, and then read the results back through the log. They cover
 * skipped lines, rows the database refuses, progress and cancellation, and what other writes and a
 * second import meet while one import holds the log.
 */
#include "core/stores/EndiciaMailLog.h"

#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/stores/Database.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Dates.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixed instant that parseLine takes as its fallback date and that the fake clock starts from.
// Tests only compare against it, so its value matters only in being fixed.
const auto kImportTime = text::fromUnixSeconds(1'700'000'000);

// Joins fields with TAB.
std::string tabbed(std::initializer_list<std::string_view> fields)
{
    // The flag puts a tab before every field but the first, so n fields give n-1 tabs and an empty
    // list gives an empty string. Example: {"a", "", "b"} gives "a\t\tb".
    std::string line;
    bool first = true;
    for (const auto field : fields) {
        if (!first) {
            line += '\t';
        }
        first = false;
        line += field;
    }
    return line;
}

// A record line of 17 fields whose postage and weight columns are given.
std::string lineWith(std::string_view postage, std::string_view weight)
{
    // Postage lands at index 6 and weight at index 7, counting from 0. Every other field is fixed,
    // so only these two vary between cases.
    return tabbed({"", "Stamp", "03/04/24 01:05 PM", "p1", "Ann", "10001", postage, weight, "9.00", "Priority",
                   "Tracking", "9400", "25", "Coins", "INV-1", "G1", "a@example.com"});
}

// Postage accepts a thousands comma, an exponent and a hex float. A currency sign, trailing text,
// an empty field, a non-finite value or an overflow gives 0, and the line is still accepted.
TEST(EndiciaMailLogTest, ParseLine_Numbers_ReadLikeTheCLocaleAndOnlyWhenFinite)
{
    struct Case {
        std::string_view postage;
        double expectedPostage;
    };
    // ASSERT_TRUE holds for every case, so a number that fails to parse never drops the line; it
    // only leaves the value at 0.
    const Case postages[] = {
        {"7.25", 7.25}, {"1,234.50", 1234.5}, {"$5.00", 0},     {"", 0},      {"1e2", 100}, {"0x1p4", 16},
        {"nan", 0},     {"inf", 0},           {"-INFINITY", 0}, {"1e999", 0}, {"7.25x", 0},
    };
    for (const auto& c : postages) {
        // The weight is left empty so that only the postage column is under test.
        const auto record = EndiciaMailLog::parseLine(lineWith(c.postage, ""), kImportTime);
        ASSERT_TRUE(record) << c.postage;
        EXPECT_EQ(record->postage, c.expectedPostage) << c.postage;
    }

    struct WeightCase {
        std::string_view field;
        double ounces;
        std::string_view text;
    };
    // At 16 oz or more the text splits into pounds and ounces: 20 = 16 + 4 gives "1 lb 4 oz", and
    // 16 keeps "0 oz". Below a pound the ounces keep their fraction. Zero, negative and huge
    // values keep their number but get no text, while unparsable ones give 0 and no text.
    const WeightCase weights[] = {
        {"13", 13, "13 oz"},
        {"20", 20, "1 lb 4 oz"},
        {"12.5", 12.5, "12.5 oz"},
        {"16", 16, "1 lb 0 oz"},
        {"0", 0, ""},
        {"-3", -3, ""},
        {"abc", 0, ""},
        {"1,6", 0, ""},
        {"inf", 0, ""},
        {"nan", 0, ""},
        {"1e30", 1e30, ""},
    };
    for (const auto& c : weights) {
        // A fixed valid postage keeps the line parseable whatever the weight field holds.
        const auto record = EndiciaMailLog::parseLine(lineWith("1", c.field), kImportTime);
        ASSERT_TRUE(record) << c.field;
        EXPECT_EQ(record->weightOz, c.ounces) << c.field;
        EXPECT_EQ(record->weight, c.text) << c.field;
    }
}

TEST(EndiciaMailLogTest, ParseLine_FieldsAndShapes)
{
    // Status and recipient come back trimmed, and fields past the seventeenth are ignored.
    const auto full = EndiciaMailLog::parseLine(
        tabbed({" REFUNDED ", "Stamp", "03/04/24 01:05 PM", "p1", " Ann Lee ", "10001-1234", "7.25", "13", "9.00",
                "Priority", "Tracking", "9400", "25", "Coins", "INV-1", "G1", "a@example.com", "extra"}),
        kImportTime);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->status, "REFUNDED");
    // The date is read month/day/two-digit-year with a 12-hour clock, so "03/04/24 01:05 PM"
    // becomes 13:05:00 on 2024-03-04.
    EXPECT_EQ(text::formatDate(full->createdAt, "yyyy-MM-dd HH:mm:ss"), "2024-03-04 13:05:00");
    EXPECT_EQ(full->transactionID, "p1");
    EXPECT_EQ(full->recipient, "Ann Lee");
    EXPECT_EQ(full->zip11, "10001-1234");
    EXPECT_EQ(full->balance, "9.00");
    EXPECT_EQ(full->service, "Priority");
    EXPECT_EQ(full->services, "Tracking");
    EXPECT_EQ(full->tracking, "9400");
    EXPECT_EQ(full->declaredValue, "25");
    EXPECT_EQ(full->descriptionText, "Coins");
    EXPECT_EQ(full->reference, "INV-1");
    EXPECT_EQ(full->groupCode, "G1");
    EXPECT_EQ(full->email, "a@example.com");
    // No column supplies the carrier; it is set to this fixed value, and test mode and label data
    // stay at their defaults.
    EXPECT_EQ(full->carrier, "USPS");
    EXPECT_FALSE(full->testMode);
    EXPECT_FALSE(full->zpl);

    // Exactly 12 fields: the optional columns stay empty; an empty status stays empty.
    const auto twelve = EndiciaMailLog::parseLine(
        tabbed({"", "Stamp", "03/04/24 01:05 PM", "p", "Bo", "", "1", "", "", "First", "", "9400"}), kImportTime);
    ASSERT_TRUE(twelve);
    EXPECT_EQ(twelve->status, "");
    EXPECT_EQ(twelve->tracking, "9400");
    EXPECT_EQ(twelve->declaredValue, "");
    EXPECT_EQ(twelve->email, "");

    // Eleven fields is one short of the twelve a line needs, so no record comes back.
    EXPECT_FALSE(
        EndiciaMailLog::parseLine(tabbed({"", "Stamp", "x", "p", "Bo", "", "1", "", "", "First", ""}), kImportTime));
    // The exact header yields no record, which is how an import skips it.
    EXPECT_FALSE(EndiciaMailLog::parseLine(EndiciaMailLog::header(), kImportTime));
    // Only the exact header is the header.
    const auto spaced = EndiciaMailLog::parseLine(" " + EndiciaMailLog::header(), kImportTime);
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->status, "Status");
    EXPECT_EQ(spaced->createdAt, kImportTime);
}

TEST(EndiciaMailLogTest, ParseLine_DateThatDoesNotMatch_TakesTheImportTime)
{
    // Each value breaks the MM/dd/yy hh:mm AM/PM shape: month 13, no meridiem, ISO order, empty,
    // short parts, and a three-digit year.
    for (const std::string_view date :
         {"13/01/24 10:00 AM", "03/04/24 10:00", "2024-03-04", "", "3/10/2 0:30 A", "03/10/024 02:30 AM"}) {
        const auto record = EndiciaMailLog::parseLine(
            tabbed({"", "Stamp", date, "p", "Bo", "", "1", "", "", "First", "", "9400"}), kImportTime);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->createdAt, kImportTime) << date;
    }
}

TEST(EndiciaMailLogTest, Line_FormatsValuesAndKeepsEveryValueInItsColumn)
{
    // The date is written to the minute in 12-hour form, dropping the seconds. Postage gets two
    // decimals, and 12.5 oz is rounded to "13". Tabs and line breaks inside a value become one
    // space, with "\r\n" counting as a single break, so every value stays in its own column. A
    // PRINTED status is written as an empty column.
    ShipmentRecord record;
    record.createdAt = *text::parseDate("2024-03-04 13:05:59", "yyyy-MM-dd HH:mm:ss");
    record.status = "PRINTED";
    record.postage = 7.5;
    record.weightOz = 12.5;
    record.recipient = "Ann\tLee";
    record.descriptionText = "line one\nline two\r\nthree";
    EXPECT_EQ(EndiciaMailLog::line(record), tabbed({"", "Stamp", "03/04/24 01:05 PM", "", "Ann Lee", "", "7.50", "13",
                                                    "", "", "", "", "", "line one line two three", "", "", ""}));
    record.status = "DELIVERED";
    record.weightOz = 0;
    // DELIVERED is also written as an empty status column.
    EXPECT_EQ(EndiciaMailLog::line(record).substr(0, 1), "\t");
    // A zero weight leaves the weight column empty right after the postage.
    EXPECT_THAT(EndiciaMailLog::line(record), ::testing::HasSubstr("\t7.50\t\t"));
    record.status = "REFUND_ERROR";
    // REFUND_ERROR is written as it stands.
    EXPECT_EQ(EndiciaMailLog::line(record).substr(0, 13), "REFUND_ERROR\t");
}

class EndiciaImportTest : public ::testing::Test {
protected:
    // The main queue is run once so that work the constructor posted there is done before the test
    // goes on.
    std::unique_ptr<ShipmentLog> open()
    {
        auto log = std::make_unique<ShipmentLog>(m_paths, m_mainQueue, m_systemLog, m_clock);
        m_mainQueue.runAll();
        return log;
    }

    std::filesystem::path write(std::string_view content)
    {
        // The counter gives every written file its own name, so several files in one test do not
        // overwrite each other.
        const auto path = m_folder / ("import" + std::to_string(m_files++) + ".csv");
        // Binary mode writes "\r\n" and other bytes exactly as given.
        std::ofstream out(path, std::ios::binary);
        out << content;
        return path;
    }

    test::TemporaryDirectory m_folder;
    platform::AppPaths m_paths{m_folder.path(), m_folder.path() / "tmp"};
    platform::ManualExecutor m_mainQueue;
    platform::CapturingSystemLog m_systemLog;
    platform::FakeClock m_clock{kImportTime};
    int m_files = 0;
};

TEST_F(EndiciaImportTest, Export_EmptyLog_IsTheHeaderLine)
{
    auto log = open();
    EXPECT_EQ(log->exportEndiciaCSV(), EndiciaMailLog::header() + "\n");
    // The header's first three columns match the record layout: status, type, then date.
    EXPECT_EQ(EndiciaMailLog::header().substr(0, 22), "Status\tType\tDate_Time\t");
}

TEST_F(EndiciaImportTest, ExportThenImport_ReadsBackIntoTheSameColumns)
{
    auto source = open();
    ShipmentRecord first;
    // The export writes only minutes, so the 30 seconds are lost. It also turns the break and the
    // tab in the note into spaces, and it leaves out the label data.
    first.createdAt = *text::parseDate("2024-01-02 09:15:30", "yyyy-MM-dd HH:mm:ss");
    first.recipient = "Ann Lee, 1 Main St";
    first.postage = 8.1;
    first.weightOz = 20;
    first.tracking = "9400111";
    first.descriptionText = "Note with a\nline break and a\ttab";
    first.reference = "INV-1";
    first.zpl = "^XA^XZ";
    ShipmentRecord second = first;
    second.createdAt += std::chrono::hours(1);
    second.status = "REFUNDED";
    second.recipient = "Bo";
    second.email = "bo@example.com";
    source->insert(first, false);
    source->insert(second, false);
    const std::string exported = source->exportEndiciaCSV();
    source.reset();

    // Removing the data folder makes the second log open an empty database, so only the imported
    // rows are counted.
    std::filesystem::remove_all(m_folder / "Postwick");
    auto target = open();
    const auto result = target->importEndiciaCSV(write(exported));
    EXPECT_EQ(result.added, 2U);
    EXPECT_THAT(result.failures, IsEmpty());
    // Records are read only after the main queue has run, so work the import posted there has been
    // applied.
    m_mainQueue.runAll();
    ASSERT_EQ(target->records().size(), 2U);
    // Records come newest first, so index 1 is the entry an hour earlier.
    const ShipmentRecord& older = target->records()[1];
    const ShipmentRecord& newer = target->records()[0];
    EXPECT_EQ(older.status, ""); // "PRINTED" is written blank
    EXPECT_EQ(newer.status, "REFUNDED");
    EXPECT_EQ(older.recipient, "Ann Lee, 1 Main St");
    EXPECT_EQ(older.descriptionText, "Note with a line break and a tab");
    EXPECT_EQ(older.reference, "INV-1");
    EXPECT_EQ(older.tracking, "9400111");
    EXPECT_EQ(older.postage, 8.1);
    EXPECT_EQ(older.weightOz, 20);
    EXPECT_EQ(older.weight, "1 lb 4 oz");
    EXPECT_EQ(newer.email, "bo@example.com");
    EXPECT_EQ(text::formatDate(older.createdAt, "yyyy-MM-dd HH:mm:ss"), "2024-01-02 09:15:00");
    EXPECT_FALSE(older.hasCustomsPDF);
    EXPECT_EQ(target->zpl(older.id), std::nullopt);
    // Exporting again gives the same text, because everything the export loses was already lost
    // the first time.
    EXPECT_EQ(target->exportEndiciaCSV(), exported);
}

TEST_F(EndiciaImportTest, Import_SkipsHeaderAndShortLines_AndAddsDuplicatesAgain)
{
    auto log = open();
    // added is 2, not 3, so the header is still recognized behind its leading bytes and CRLF
    // endings. The two-field line and the empty line are skipped.
    const std::string content = "\xEF\xBB\xBF" + EndiciaMailLog::header() + "\r\n" + lineWith("1", "2") + "\r\n" +
                                "too\tshort\r\n\r\n" + lineWith("3", "4");
    const auto file = write(content);
    EXPECT_EQ(log->importEndiciaCSV(file).added, 2U);
    // No duplicate check is made: the same file adds its two rows a second time.
    EXPECT_EQ(log->importEndiciaCSV(file).added, 2U);
    m_mainQueue.runAll();
    EXPECT_EQ(log->records().size(), 4U);
}

TEST_F(EndiciaImportTest, Import_UnreadableFile_ThrowsAndAddsNothing)
{
    auto log = open();
    // The first line is valid, but the undecodable second line makes the whole import throw.
    // Nothing is stored, so the file is decoded in full before any row goes in.
    EXPECT_THROW((void)log->importEndiciaCSV(write(lineWith("1", "2") + "\n\xC3\x28")), DecodingError);
    EXPECT_THROW((void)log->importEndiciaCSV(m_folder / "missing.csv"), Error);
    EXPECT_THAT(log->rows("", 10), IsEmpty());
    // A failed import leaves nothing pending on the main queue.
    EXPECT_EQ(m_mainQueue.pending(), 0U);
}

TEST_F(EndiciaImportTest, Import_RowTheDatabaseRefuses_IsSkippedAndReportedAfterTheRest)
{
    auto log = open();
    {
        Database raw(m_folder / "Postwick" / "mailing_log.sqlite");
        // The trigger aborts only the row whose postage is 2, giving "disk full" as the database's
        // message.
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON shipments WHEN NEW.postage = 2 "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    }
    const auto result =
        log->importEndiciaCSV(write(lineWith("1", "") + "\n" + lineWith("2", "") + "\n" + lineWith("3", "")));
    // The third row is still stored after the refusal. The failure carries the refused line's
    // position, 2, and the database's message.
    EXPECT_EQ(result.added, 2U);
    ASSERT_EQ(result.failures.size(), 1U);
    EXPECT_EQ(result.failures[0].position, 2U);
    EXPECT_EQ(result.failures[0].message, "disk full");
    m_mainQueue.runAll();
    ASSERT_EQ(log->records().size(), 2U);
}

TEST_F(EndiciaImportTest, StoreAndExport_ReportProgress_AndACancelMidwayStoresAndWritesNothing)
{
    auto log = open();
    std::string content;
    // 2500 lines make the progress shares come out at 0.4 and 0.8 only.
    for (int i = 0; i < 2500; ++i) {
        content += (i == 0 ? "" : "\n") + lineWith("1", "2");
    }
    const auto file = write(content);

    // Stopped halfway: the lines before are rolled back with the rest.
    platform::CancellationToken stopImport;
    std::vector<double> shares;
    // The cancel comes at the first share at or past one half, which is 0.8. The throw follows
    // that report, so both shares are recorded.
    const auto cancelHalfway = [&](double share) {
        shares.push_back(share);
        if (share >= 0.5) {
            stopImport.cancel();
        }
    };
    EXPECT_THROW((void)log->storeEndiciaCSV(file, cancelHalfway, &stopImport), CancelledError);
    EXPECT_THAT(shares, ElementsAre(0.4, 0.8));
    // Nothing remains, so the rows stored before the cancel were rolled back with the rest.
    EXPECT_THAT(log->rows("", 10), IsEmpty());

    shares.clear();
    // Without a token, the same file stores all 2500 rows and reports the same shares.
    EXPECT_EQ(log->storeEndiciaCSV(file, [&](double share) { shares.push_back(share); }).added, 2500U);
    EXPECT_THAT(shares, ElementsAre(0.4, 0.8));
    // The store leaves the reload to its caller.
    EXPECT_EQ(m_mainQueue.pending(), 0U);

    shares.clear();
    const std::string whole = log->exportEndiciaCSV([&](double share) { shares.push_back(share); });
    EXPECT_THAT(shares, ElementsAre(0.4, 0.8));
    // The header and each of the 2500 rows end in a newline, which gives 2501.
    EXPECT_EQ(std::count(whole.begin(), whole.end(), '\n'), 2501);
    platform::CancellationToken stopExport;
    stopExport.cancel();
    // A token cancelled before the call makes the export throw. {} passes no progress callback.
    EXPECT_THROW((void)log->exportEndiciaCSV({}, &stopExport), CancelledError);
}

// The import holds the log until its whole file is in, which can take minutes: every write of the
// main thread meanwhile (a purchase's row, a FedEx invoice, a refund's or a delivery's status)
// gives up at once however long it was allowed to wait, so the window never stands still for it,
// and goes in once the import has ended.
TEST_F(EndiciaImportTest, Store_OnAWorker_EveryWriteMeanwhileGivesUpAtOnceAndGoesInAfter)
{
    auto log = open();
    ShipmentRecord earlier;
    earlier.createdAt = kImportTime;
    earlier.carrier = "FedEx";
    earlier.transactionID = "bought-earlier";
    log->insert(earlier, false);
    // The only row is the one just inserted, so its id is the one to aim later writes at.
    const std::int64_t earlierId = log->rows("", 1).front().id;
    std::string content;
    for (int i = 0; i < 2500; ++i) {
        content += (i == 0 ? "" : "\n") + lineWith("1", "2");
    }
    const auto file = write(content);
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // Only the worker's progress callback touches this flag, so a plain bool is enough.
    bool first = true;
    // The import holds its transaction open at its first progress report.
    std::thread worker([&] {
        (void)log->storeEndiciaCSV(file, [&](double) {
            if (std::exchange(first, false)) {
                reached.set_value();
                (void)released.wait_for(std::chrono::seconds(60));
            }
        });
    });
    // The writes below start only once the worker is inside its transaction.
    reached.get_future().wait();
    ShipmentRecord record;
    record.createdAt = kImportTime;
    record.carrier = "USPS";
    record.transactionID = "bought-meanwhile";
    // Far longer than the limit below: a write that waited for the import's lock would show.
    constexpr std::chrono::seconds allowedWait{20};
    struct Write {
        const char* what;
        std::function<void()> write;
    };
    const std::vector<Write> writes{
        {"a purchase's row", [&] { (void)log->insertUnlessLogged(record, allowedWait); }},
        {"a FedEx invoice", [&] { (void)log->storeCustomsPDFOfTransaction("bought-earlier", "%PDF invoice"); }},
        {"a reprint's customs document", [&] { log->storeCustomsPDF(earlierId, "%PDF invoice"); }},
        {"a status", [&] { log->updateStatus(earlierId, ShipmentRecord::statusRefundPending); }},
    };
    // Each write must fail with a Busy cause. It must also return in under half the default busy
    // time-out, which shows it gave up without waiting for the lock.
    for (const Write& write : writes) {
        const auto start = std::chrono::steady_clock::now();
        try {
            write.write();
            ADD_FAILURE() << write.what << " went in while the import held the log";
        }
        catch (const DatabaseError& error) {
            EXPECT_EQ(error.cause(), DatabaseError::Cause::Busy) << write.what << ": " << error.what();
        }
        // Not a lock's wait: a busy machine adds seconds, never a time-out's worth.
        const auto waited = std::chrono::steady_clock::now() - start;
        EXPECT_LT(waited, Database::defaultBusyTimeout / 2)
            << write.what << ": " << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    }
    // Releasing the worker lets the import commit, and joining it orders everything below after
    // the import.
    release.set_value();
    worker.join();

    // The same writes now succeed: 2500 imported rows plus the earlier and the meanwhile rows give
    // 2502.
    EXPECT_TRUE(log->insertUnlessLogged(record, allowedWait));
    EXPECT_EQ(log->rows("", 5000).size(), 2502U);
    log->updateStatus(earlierId, ShipmentRecord::statusRefundPending);
    EXPECT_TRUE(log->storeCustomsPDFOfTransaction("bought-earlier", "%PDF invoice"));
    EXPECT_EQ(log->customsPDF(earlierId), "%PDF invoice");
}

// Two screens can each start an import: the second is refused at once with a text that says
// why, rather than after a lock time-out, and the first goes on to store every line.
TEST_F(EndiciaImportTest, Store_SecondImportMeanwhile_RefusedAtOnceAndTheFirstCompletes)
{
    auto log = open();
    std::string content;
    for (int i = 0; i < 2500; ++i) {
        content += (i == 0 ? "" : "\n") + lineWith("1", "2");
    }
    const auto first = write(content);
    const auto second = write(lineWith("3", "4"));
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // once is a copy owned by the mutable lambda, so only the first progress report blocks.
    std::thread worker([&, once = true]() mutable {
        const auto result = log->storeEndiciaCSV(first, [&](double) {
            if (std::exchange(once, false)) {
                reached.set_value();
                released.wait();
            }
        });
        // The first import is not disturbed by the refused second one and stores every line.
        EXPECT_EQ(result.added, 2500U);
    });
    reached.get_future().wait();

    const auto start = std::chrono::steady_clock::now();
    try {
        (void)log->storeEndiciaCSV(second);
        ADD_FAILURE() << "a second import ran beside the first";
    }
    catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(),
                     "Another import into My Mailing Log is under way. Import this file when it has finished.");
    }
    // Not after a lock's time-out (a busy machine adds seconds, never a time-out's worth).
    EXPECT_LT(std::chrono::steady_clock::now() - start, Database::defaultBusyTimeout / 2);
    release.set_value();
    worker.join();

    // Exactly 2500 rows means the refused import added nothing.
    EXPECT_EQ(log->rows("", 5000).size(), 2500U);
    // Its turn has come once the first has ended.
    EXPECT_EQ(log->storeEndiciaCSV(second).added, 1U);
}

} // namespace
} // namespace postwick::stores
