#include "core/stores/ShipmentLog.h"

#include <fstream>
#include <functional>
#include <future>
#include <thread>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/stores/EndiciaMailLog.h"
#include "core/stores/SchemaDump.h"
#include "core/stores/Statement.h"
#include "core/stores/Transaction.h"
#include "core/text/Dates.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

const std::vector<std::string> kAllColumns{
    "id",       "created_at",   "carrier", "service",         "postage",     "recipient",      "services",
    "tracking", "tracking_url", "weight",  "description",     "reference",   "transaction_id", "label_url",
    "status",   "test_mode",    "zpl",     "weight_oz",       "zip11",       "declared_value", "group_code",
    "email",    "balance",      "is_intl", "customs_doc_url", "customs_pdf",
};

// The layout stored files have: every release reads and extends the same table.
const std::vector<std::string> kShipmentsLayout{
    "id|INTEGER|0|-|1",
    "created_at|REAL|1|-|0",
    "carrier|TEXT|0|-|0",
    "service|TEXT|0|-|0",
    "postage|REAL|0|-|0",
    "recipient|TEXT|0|-|0",
    "services|TEXT|0|-|0",
    "tracking|TEXT|0|-|0",
    "tracking_url|TEXT|0|-|0",
    "weight|TEXT|0|-|0",
    "description|TEXT|0|-|0",
    "reference|TEXT|0|-|0",
    "transaction_id|TEXT|0|-|0",
    "label_url|TEXT|0|-|0",
    "status|TEXT|0|-|0",
    "test_mode|INTEGER|0|-|0",
    "zpl|BLOB|0|-|0",
    "weight_oz|REAL|0|0|0",
    "zip11|TEXT|0|''|0",
    "declared_value|TEXT|0|''|0",
    "group_code|TEXT|0|''|0",
    "email|TEXT|0|''|0",
    "balance|TEXT|0|''|0",
    "is_intl|INTEGER|0|0|0",
    "customs_doc_url|TEXT|0|''|0",
    "customs_pdf|BLOB|0|-|0",
};

const std::vector<std::string> kShipmentsIndexes{
    "idx_shipments_created|0|1|created_at|1|BINARY|1",
    "idx_shipments_created|1|-1|-|0|BINARY|0",
    "idx_shipments_transaction|0|12|transaction_id|0|BINARY|1",
    "idx_shipments_transaction|1|-1|-|0|BINARY|0",
};

// The columns each later release added, in order, as those releases added them.
const std::vector<std::string> kReleaseSteps{
    "ALTER TABLE shipments ADD COLUMN weight_oz REAL DEFAULT 0;",
    "ALTER TABLE shipments ADD COLUMN zip11 TEXT DEFAULT '';",
    "ALTER TABLE shipments ADD COLUMN declared_value TEXT DEFAULT '';",
    "ALTER TABLE shipments ADD COLUMN group_code TEXT DEFAULT '';",
    "ALTER TABLE shipments ADD COLUMN email TEXT DEFAULT '';",
    "ALTER TABLE shipments ADD COLUMN balance TEXT DEFAULT '';",
    "ALTER TABLE shipments ADD COLUMN is_intl INTEGER DEFAULT 0;",
    "ALTER TABLE shipments ADD COLUMN customs_doc_url TEXT DEFAULT '';",
    "ALTER TABLE shipments ADD COLUMN customs_pdf BLOB;",
};

// The table as the first release created it: the first 17 columns.
constexpr const char* kFirstSchema =
    "CREATE TABLE shipments (id INTEGER PRIMARY KEY AUTOINCREMENT, created_at REAL NOT NULL, carrier TEXT, "
    "service TEXT, postage REAL, recipient TEXT, services TEXT, tracking TEXT, tracking_url TEXT, weight TEXT, "
    "description TEXT, reference TEXT, transaction_id TEXT, label_url TEXT, status TEXT, test_mode INTEGER, "
    "zpl BLOB);";

class ShipmentLogTest : public ::testing::Test {
protected:
    std::unique_ptr<ShipmentLog> open()
    {
        auto log = std::make_unique<ShipmentLog>(m_paths, m_mainQueue, m_systemLog, m_clock);
        m_mainQueue.runAll();
        return log;
    }

    std::filesystem::path file() const { return m_folder.path() / "Postwick" / "mailing_log.sqlite"; }

    // A second connection on the same file, to set up and inspect what the log cannot.
    Database raw()
    {
        std::filesystem::create_directories(file().parent_path());
        return Database(file());
    }

    std::vector<std::string> columns()
    {
        auto db = raw();
        auto statement = db.prepare("PRAGMA table_info(shipments)");
        std::vector<std::string> names;
        while (statement.step()) {
            names.push_back(statement.columnText(1));
        }
        return names;
    }

    static ShipmentRecord sample(std::string recipient, double createdAt)
    {
        ShipmentRecord record;
        record.createdAt = text::fromUnixSeconds(createdAt);
        record.recipient = std::move(recipient);
        return record;
    }

    test::TemporaryDirectory m_folder;
    platform::AppPaths m_paths{m_folder.path(), m_folder.path() / "tmp"};
    platform::ManualExecutor m_mainQueue;
    platform::CapturingSystemLog m_systemLog;
    platform::FakeClock m_clock{text::fromUnixSeconds(1'700'000'000)};
};

TEST_F(ShipmentLogTest, Open_NewFile_CreatesPrivateTableWithEveryColumn)
{
    auto log = open();
    EXPECT_TRUE(log->isUsable());
    EXPECT_EQ(columns(), kAllColumns);
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    EXPECT_THAT(m_systemLog.lines(), IsEmpty());
}

TEST_F(ShipmentLogTest, Open_OlderDatabase_AddsMissingColumnsInOrderAndKeepsRows)
{
    // Databases left by each earlier release: the first table plus the first n added columns,
    // up to a file that already has all of them.
    for (std::size_t added = 0; added <= kReleaseSteps.size(); ++added) {
        SCOPED_TRACE(added);
        std::filesystem::remove(file());
        {
            auto db = raw();
            db.exec(kFirstSchema);
            for (std::size_t step = 0; step < added; ++step) {
                db.exec(kReleaseSteps[step]);
            }
            db.exec("INSERT INTO shipments (created_at, carrier, recipient, status, test_mode, zpl) "
                    "VALUES (1600000000, 'USPS', 'Ann Old', 'PRINTED', 1, x'5E5841');");
        }
        auto log = open();
        EXPECT_EQ(columns(), kAllColumns);
        EXPECT_EQ(test::tableInfo(raw(), "shipments"), kShipmentsLayout);
        // Upgraded with the transaction id's index, which the check for a row already logged
        // needs; a log with rows gets it after open.
        log->waitForSearchIndex();
        EXPECT_EQ(test::indexInfo(raw(), "shipments"), kShipmentsIndexes);
        ASSERT_EQ(log->records().size(), 1U);
        const ShipmentRecord& old = log->records().front();
        EXPECT_EQ(old.recipient, "Ann Old");
        EXPECT_TRUE(old.testMode);
        EXPECT_EQ(old.weightOz, 0);
        EXPECT_EQ(old.zip11, "");
        EXPECT_EQ(old.customsDocURL, "");
        EXPECT_FALSE(old.isIntl);
        EXPECT_FALSE(old.hasCustomsPDF);
        EXPECT_EQ(log->zpl(old.id), "^XA");
        EXPECT_THAT(m_systemLog.lines(), IsEmpty());
    }
}

// A log written before the transaction id's index gets it after open, off the thread that opened
// it: over a large log the build takes seconds, which the window would wait for. Meanwhile the
// check for a row already logged reads the table.
TEST_F(ShipmentLogTest, Open_LogWithoutTheTransactionIndex_BuiltAfterOpenAndTheCheckWorksMeanwhile)
{
    ShipmentRecord logged = sample("Ann Old", 1'600'000'000);
    logged.transactionID = "bought-before";
    open()->insert(logged, false);
    raw().exec("DROP INDEX idx_shipments_transaction;");

    std::promise<void> building;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    ShipmentLog::IndexCompletion completion;
    completion.beforeTransactionIndex = [&] {
        building.set_value();
        (void)released.wait_for(std::chrono::seconds(60));
    };
    auto log = std::make_unique<ShipmentLog>(m_paths, m_mainQueue, m_systemLog, m_clock, std::move(completion));
    m_mainQueue.runAll();
    ASSERT_EQ(building.get_future().wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "the index was not built after open";
    EXPECT_FALSE(log->hasTransactionIndex());
    ASSERT_EQ(log->records().size(), 1U);
    EXPECT_FALSE(log->insertUnlessLogged(logged, std::chrono::milliseconds(100)));
    ShipmentRecord bought = sample("Bo Park", 1'700'000'000);
    bought.transactionID = "bought-meanwhile";
    EXPECT_TRUE(log->insertUnlessLogged(bought, std::chrono::milliseconds(100)));
    release.set_value();
    log->waitForSearchIndex();

    EXPECT_TRUE(log->hasTransactionIndex());
    EXPECT_EQ(test::indexInfo(raw(), "shipments"), kShipmentsIndexes);
    EXPECT_FALSE(log->insertUnlessLogged(bought, std::chrono::milliseconds(100)));
    EXPECT_EQ(log->rows("", 10).size(), 2U);
    EXPECT_THAT(m_systemLog.lines(), IsEmpty());
}

TEST_F(ShipmentLogTest, Open_NewFile_HasTheStoredLayout)
{
    open().reset();
    auto db = raw();
    EXPECT_EQ(test::tableInfo(db, "shipments"), kShipmentsLayout);
    EXPECT_EQ(test::indexInfo(db, "shipments"), kShipmentsIndexes);
    // AUTOINCREMENT keeps its counter there: an id is never given out twice.
    auto tables = db.prepare("SELECT group_concat(name, ',') FROM "
                             "(SELECT name FROM sqlite_schema WHERE type = 'table' ORDER BY name)");
    ASSERT_TRUE(tables.step());
    // Beside it, the search index (contentless: its own shadow tables only) and its progress.
    EXPECT_EQ(tables.columnText(0), "shipments,shipments_search,shipments_search_config,shipments_search_data,"
                                    "shipments_search_docsize,shipments_search_idx,shipments_search_state,"
                                    "sqlite_sequence");
}

TEST_F(ShipmentLogTest, Open_AColumnCannotBeAdded_LogsAndAddsTheLaterOnes)
{
    {
        auto db = raw();
        db.exec(kFirstSchema);
        db.exec(kReleaseSteps[0]);
        // Column names are compared as written, SQLite ignores their case: this ALTER fails.
        db.exec("ALTER TABLE shipments ADD COLUMN Zip11 TEXT DEFAULT '';");
    }
    auto log = open();
    EXPECT_TRUE(log->isUsable());
    EXPECT_THAT(m_systemLog.lines(), ElementsAre("Postwick SQL error: duplicate column name: zip11"));
    std::vector<std::string> expected = kShipmentsLayout;
    expected[18] = "Zip11|TEXT|0|''|0";
    EXPECT_EQ(test::tableInfo(raw(), "shipments"), expected);

    ShipmentRecord record = sample("Ann", 10);
    record.zip11 = "10001-1234";
    record.customsPDF = "%PDF";
    log->insert(record, true);
    m_mainQueue.runAll();
    ASSERT_EQ(log->records().size(), 1U);
    EXPECT_EQ(log->records()[0].zip11, "10001-1234");
    EXPECT_TRUE(log->records()[0].hasCustomsPDF);
}

TEST_F(ShipmentLogTest, Open_UpToDateDatabase_ChangesNothing)
{
    open().reset();
    auto before = raw();
    auto version = before.prepare("PRAGMA schema_version");
    ASSERT_TRUE(version.step());
    const auto schemaVersion = version.columnInt64(0);
    open().reset();
    auto after = raw();
    auto again = after.prepare("PRAGMA schema_version");
    ASSERT_TRUE(again.step());
    EXPECT_EQ(again.columnInt64(0), schemaVersion);
    EXPECT_THAT(m_systemLog.lines(), IsEmpty());
}

TEST_F(ShipmentLogTest, InsertAndLoad_EveryFieldRoundTrips_WithoutBytesInTheList)
{
    auto log = open();
    ShipmentRecord record;
    record.createdAt = text::fromUnixSeconds(1'700'000'123.5);
    record.carrier = "FedEx";
    record.service = "FedEx Ground";
    record.postage = 12.34;
    record.recipient = "Zoë Müller, 1 Main St";
    record.services = "Signature";
    record.tracking = "9400";
    record.trackingURL = "https://track.example/9400";
    record.weight = "1 lb 4 oz";
    record.weightOz = 20;
    record.descriptionText = "Coins";
    record.reference = "INV-1";
    record.transactionID = "tx1";
    record.labelURL = "https://labels.example/1.zpl";
    record.status = "DELIVERED";
    record.testMode = true;
    record.zip11 = "10001-1234";
    record.declaredValue = "25";
    record.groupCode = "G";
    record.email = "z@example.com";
    record.balance = "100.00";
    record.zpl = std::string("^XA\0^XZ", 7);
    record.isIntl = true;
    record.customsDocURL = "https://docs.example/ci.pdf";
    record.customsPDF = "%PDF-1.4";
    record.id = 999;
    log->insert(record, true);
    m_mainQueue.runAll();

    ASSERT_EQ(log->records().size(), 1U);
    const ShipmentRecord& read = log->records().front();
    EXPECT_NE(read.id, 999);
    EXPECT_EQ(text::toUnixSeconds(read.createdAt), 1'700'000'123.5);
    EXPECT_EQ(read.carrier, "FedEx");
    EXPECT_EQ(read.service, "FedEx Ground");
    EXPECT_EQ(read.postage, 12.34);
    EXPECT_EQ(read.recipient, record.recipient);
    EXPECT_EQ(read.services, "Signature");
    EXPECT_EQ(read.tracking, "9400");
    EXPECT_EQ(read.trackingURL, record.trackingURL);
    EXPECT_EQ(read.weight, "1 lb 4 oz");
    EXPECT_EQ(read.weightOz, 20);
    EXPECT_EQ(read.descriptionText, "Coins");
    EXPECT_EQ(read.reference, "INV-1");
    EXPECT_EQ(read.transactionID, "tx1");
    EXPECT_EQ(read.labelURL, record.labelURL);
    EXPECT_EQ(read.status, "DELIVERED");
    EXPECT_TRUE(read.testMode);
    EXPECT_EQ(read.zip11, "10001-1234");
    EXPECT_EQ(read.declaredValue, "25");
    EXPECT_EQ(read.groupCode, "G");
    EXPECT_EQ(read.email, "z@example.com");
    EXPECT_EQ(read.balance, "100.00");
    EXPECT_TRUE(read.isIntl);
    EXPECT_EQ(read.customsDocURL, record.customsDocURL);
    EXPECT_TRUE(read.hasCustomsPDF);
    EXPECT_FALSE(read.zpl);
    EXPECT_FALSE(read.customsPDF);
    EXPECT_EQ(log->zpl(read.id), record.zpl);
    EXPECT_EQ(log->customsPDF(read.id), "%PDF-1.4");
    EXPECT_EQ(log->zpl(read.id + 1), std::nullopt);
}

TEST_F(ShipmentLogTest, Insert_NewRecordIsDatedNow_AnUndatedOneIsRefused)
{
    auto log = open();
    log->insert(sample("older", 1'600'000'000), false);

    ShipmentRecord undated;
    undated.recipient = "undated";
    EXPECT_THROW(log->insert(undated, true), DatabaseError);
    EXPECT_EQ(m_mainQueue.pending(), 0U);

    ShipmentRecord bought = ShipmentRecord::newRecord(m_clock);
    EXPECT_EQ(bought.createdAt, m_clock.now());
    EXPECT_EQ(bought.carrier, "USPS");
    EXPECT_EQ(bought.status, "PRINTED");
    bought.recipient = "bought";
    log->insert(bought, true);
    m_mainQueue.runAll();
    ASSERT_EQ(log->records().size(), 2U);
    EXPECT_EQ(log->records()[0].recipient, "bought");
    EXPECT_EQ(log->records()[0].createdAt, m_clock.now());
}

TEST_F(ShipmentLogTest, Reads_NeverMapTheFile)
{
    // A disk error under a mapped file ends the process (SIGBUS) instead of failing one read.
    auto log = open();
    ShipmentRecord record = sample("Ann", 10);
    record.zpl = std::string(64 * 1024, 'Z');
    log->insert(record, true);
    m_mainQueue.runAll();
    ASSERT_EQ(log->records().size(), 1U);
    ASSERT_EQ(log->zpl(log->records()[0].id), record.zpl);
    std::ifstream maps("/proc/self/maps");
    ASSERT_TRUE(maps);
    // The WAL index beside it ("-shm") is mapped by design: SQLite writes its pages before it
    // maps them, so a full disk fails that write instead.
    for (std::string line; std::getline(maps, line);) {
        EXPECT_FALSE(line.ends_with(" " + file().string())) << line;
    }
}

TEST_F(ShipmentLogTest, StoredBytes_EmptyOrAbsent_ReadAsNothingButEmptyCustomsCounts)
{
    auto log = open();
    ShipmentRecord empty = sample("empty", 1);
    empty.zpl = "";
    empty.customsPDF = "";
    log->insert(empty, false);
    log->insert(sample("absent", 2), true);
    m_mainQueue.runAll();
    ASSERT_EQ(log->records().size(), 2U);
    const ShipmentRecord absent = log->records()[0];
    const ShipmentRecord zeroLength = log->records()[1];
    EXPECT_TRUE(zeroLength.hasCustomsPDF);
    EXPECT_EQ(log->customsPDF(zeroLength.id), std::nullopt);
    EXPECT_EQ(log->zpl(zeroLength.id), std::nullopt);
    EXPECT_FALSE(absent.hasCustomsPDF);

    log->storeCustomsPDF(absent.id, "%PDF-later");
    m_mainQueue.runAll();
    EXPECT_TRUE(log->records()[0].hasCustomsPDF);
    EXPECT_EQ(log->customsPDF(absent.id), "%PDF-later");
}

TEST_F(ShipmentLogTest, Flags_StoredAsOtherIntegers_ReadFalse)
{
    auto log = open();
    log->insert(sample("a", 1), false);
    raw().exec("UPDATE shipments SET test_mode = 2, is_intl = -1, carrier = NULL, status = NULL;");
    log->reload("");
    m_mainQueue.runAll();
    ASSERT_EQ(log->records().size(), 1U);
    EXPECT_FALSE(log->records()[0].testMode);
    EXPECT_FALSE(log->records()[0].isIntl);
    EXPECT_EQ(log->records()[0].carrier, "");
    EXPECT_EQ(log->records()[0].status, "");
}

TEST_F(ShipmentLogTest, Rows_Search_MatchesFourColumnsWithLikeWildcards)
{
    auto log = open();
    ShipmentRecord a = sample("Alice Jones", 10);
    ShipmentRecord b = sample("Bob", 20);
    b.tracking = "9400150";
    ShipmentRecord c = sample("Carol", 30);
    c.descriptionText = "Silver bar";
    ShipmentRecord d = sample("Dan", 40);
    d.reference = "INV-5077";
    ShipmentRecord e = sample("Eve", 50);
    e.services = "alice"; // not a searched column
    for (const auto& record : {a, b, c, d, e}) {
        log->insert(record, false);
    }
    const auto recipients = [&](std::string_view search) {
        std::vector<std::string> names;
        for (const auto& row : log->rows(search, 1000)) {
            names.push_back(row.recipient);
        }
        return names;
    };
    EXPECT_THAT(recipients(""), ElementsAre("Eve", "Dan", "Carol", "Bob", "Alice Jones"));
    EXPECT_THAT(recipients("ALICE"), ElementsAre("Alice Jones"));
    EXPECT_THAT(recipients("50%"), ElementsAre("Dan", "Bob"));
    EXPECT_THAT(recipients("s_lver"), ElementsAre("Carol"));
    EXPECT_THAT(recipients("'; DROP TABLE shipments; --"), IsEmpty());
    EXPECT_THAT(recipients("nobody"), IsEmpty());
    EXPECT_EQ(log->rows("", 2).size(), 2U);
}

TEST_F(ShipmentLogTest, Reload_ManyRows_PublishesNewestThousand)
{
    {
        open().reset();
        auto db = raw();
        db.exec("BEGIN;");
        auto insert = db.prepare("INSERT INTO shipments (created_at, recipient) VALUES (?, ?)");
        for (int i = 0; i < 1001; ++i) {
            insert.bindDouble(1, 1000.0 + i).bindText(2, "r" + std::to_string(i));
            insert.execute();
            insert.reset();
        }
        db.exec("COMMIT;");
    }
    auto log = open();
    ASSERT_EQ(log->records().size(), 1000U);
    EXPECT_EQ(log->records().front().recipient, "r1000");
    EXPECT_EQ(log->records().back().recipient, "r1");
}

TEST_F(ShipmentLogTest, Writes_PublishOnlyAfterTheCallerReturns)
{
    auto log = open();
    int notices = 0;
    log->addObserver([&] { ++notices; });

    log->insert(sample("new", 1), true);
    EXPECT_THAT(log->records(), IsEmpty());
    EXPECT_EQ(notices, 0);
    m_mainQueue.runAll();
    ASSERT_EQ(log->records().size(), 1U);
    EXPECT_EQ(notices, 1);

    const auto id = log->records()[0].id;
    log->updateStatus(id, "REFUND_PENDING");
    EXPECT_EQ(log->records()[0].status, "PRINTED");
    m_mainQueue.runAll();
    EXPECT_EQ(log->records()[0].status, "REFUND_PENDING");

    log->insert(sample("quiet", 2), false);
    EXPECT_EQ(m_mainQueue.pending(), 0U);

    // An unknown id changes nothing, and the list is still refreshed.
    log->updateStatus(id + 100, "REFUNDED");
    EXPECT_EQ(m_mainQueue.runAll(), 1U);
    EXPECT_EQ(log->records().size(), 2U);
}

TEST_F(ShipmentLogTest, Writes_DatabaseRefuses_ThrowWithoutPublishing)
{
    auto log = open();
    log->insert(sample("kept", 1), true);
    m_mainQueue.runAll();
    const auto id = log->records()[0].id;
    raw().exec("CREATE TRIGGER full_insert BEFORE INSERT ON shipments BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
               "CREATE TRIGGER full_update BEFORE UPDATE ON shipments BEGIN SELECT RAISE(ABORT, 'disk full'); END;");

    try {
        log->insert(sample("lost", 2), true);
        FAIL() << "a failed insert was taken as saved";
    }
    catch (const DatabaseError& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_THROW(log->updateStatus(id, "REFUNDED"), DatabaseError);
    EXPECT_THROW(log->storeCustomsPDF(id, "%PDF"), DatabaseError);
    EXPECT_EQ(m_mainQueue.pending(), 0U);
    const auto rows = log->rows("", 10);
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].status, "PRINTED");
    EXPECT_FALSE(rows[0].hasCustomsPDF);
}

TEST_F(ShipmentLogTest, Open_FileIsNoDatabase_LogsAndReportsUnusable)
{
    std::filesystem::create_directories(file().parent_path());
    {
        std::ofstream garbage(file());
        garbage << std::string(2048, 'x');
    }
    auto log = open();
    EXPECT_FALSE(log->isUsable());
    EXPECT_THAT(m_systemLog.lines(), ElementsAre("Postwick: cannot open mailing log at " + file().string()));
    EXPECT_THAT(log->records(), IsEmpty());
    EXPECT_THROW(log->insert(sample("x", 1), true), DatabaseError);
    EXPECT_EQ(log->zpl(1), std::nullopt);
    EXPECT_EQ(log->exportEndiciaCSV(), EndiciaMailLog::header() + "\n");
}

TEST_F(ShipmentLogTest, Destroyed_BeforeQueuedReloadRuns_QueuedWorkDoesNothing)
{
    auto log = open();
    log->insert(sample("x", 1), true);
    log.reset();
    EXPECT_EQ(m_mainQueue.runAll(), 1U);
}

// The rows every search runs over: the four searched columns, NULL where a file from
// elsewhere may hold one. Two rows share a date, to show the order of equal dates.
struct Row {
    double createdAt;
    const char* recipient;
    const char* tracking;
    const char* description;
    const char* reference;
};

const std::vector<Row> kRows{
    {100, "Ann Main, 50% Off Lane", "9400100", "Coins", "INV-1"},
    {200, "BOB MAIN", "9400200", nullptr, "INV-2"},
    {300, "main", nullptr, "say \"hi\" to NEAR", "star*"},
    {400, "\xC3\x89mile \xC3\x89tienne", "9400_400", "caf\xC3\xA9", nullptr},
    {500, " padded ", "EZ123", "Silver bar", "PO 7"},
    {500, "Same Date", "EZ124", "Silver bar", "PO 8"},
    {600, nullptr, nullptr, nullptr, nullptr},
    {700, "ma", "m", "x_y", "100%"},
};

// Wildcards, case, non-ASCII case, one and two characters, outer spaces, and the query
// language's own characters, which must stay plain text.
const std::vector<std::string> kSearches{
    "%",        "_",        "main",         "MAIN",         "Main, 50% Off", "50%",        "9400_",
    "\xC3\xA9", "\xC3\x89", "\xC3\x89mile", "\xC3\xA9mile", "caf\xC3\x89",   "m",          "ma",
    " padded ", "padded ",  " main",        "\"",           "\"hi\"",        "say \"hi\"", "*",
    "star*",    "NEAR",     "NEAR\" OR \"", "Silver bar",   "Sil%bar",       "S_lver",     "nobody here",
    "x_y",      "100%",     "Lane",         "a%n%e",
};

class ShipmentLogSearchTest : public ShipmentLogTest {
protected:
    static ShipmentRecord record(const Row& row)
    {
        ShipmentRecord record;
        record.createdAt = text::fromUnixSeconds(row.createdAt);
        record.recipient = row.recipient != nullptr ? row.recipient : "";
        record.tracking = row.tracking != nullptr ? row.tracking : "";
        record.descriptionText = row.description != nullptr ? row.description : "";
        record.reference = row.reference != nullptr ? row.reference : "";
        return record;
    }

    // The ids the plain LIKE query gives, as written, on a connection of the test's own.
    std::vector<std::int64_t> plainIds(const std::string& search, std::int64_t limit)
    {
        auto db = raw();
        auto statement = db.prepare("SELECT id FROM shipments WHERE recipient LIKE ?1 OR tracking LIKE ?1 OR "
                                    "description LIKE ?1 OR reference LIKE ?1 ORDER BY created_at DESC LIMIT ?2");
        statement.bindText(1, "%" + search + "%").bindInt64(2, limit);
        std::vector<std::int64_t> ids;
        while (statement.step()) {
            ids.push_back(statement.columnInt64(0));
        }
        return ids;
    }

    static std::vector<std::int64_t> ids(const std::vector<ShipmentRecord>& records)
    {
        std::vector<std::int64_t> result;
        for (const auto& record : records) {
            result.push_back(record.id);
        }
        return result;
    }

    void expectSearchesEqualThePlainQuery(ShipmentLog& log)
    {
        ASSERT_TRUE(log.searchIndexComplete());
        for (const std::string& search : kSearches) {
            SCOPED_TRACE("search \"" + search + "\"");
            const auto expected = plainIds(search, 1000);
            EXPECT_EQ(ids(log.search(search, 1000)), expected);
            EXPECT_EQ(ids(log.rows(search, 1000)), expected);
            // The limit cuts the same list.
            EXPECT_EQ(ids(log.search(search, 2)), plainIds(search, 2));
        }
        // Not a vacuous comparison: the table holds the cases it is meant to.
        EXPECT_EQ(plainIds("MAIN", 1000).size(), 3U);
        EXPECT_THAT(plainIds("\xC3\x89", 1000), ElementsAre(4));
    }

    // Rows added behind the log's back (as a release without the index did), not indexed:
    // recipient "Customer <n>, Main St" and description "Lane", ten rows to a date.
    void addUnindexedRows(int count)
    {
        auto db = raw();
        Transaction transaction(db);
        auto insert = db.prepare("INSERT INTO shipments (created_at, recipient, tracking, description, reference) "
                                 "VALUES (?, ?, ?, 'Lane', ?)");
        for (int i = 0; i < count; ++i) {
            insert.reset();
            insert.bindDouble(1, 1000.0 + i / 10)
                .bindText(2, "Customer " + std::to_string(i) + ", Main St")
                .bindText(3, "9400" + std::to_string(i))
                .bindText(4, "INV-" + std::to_string(i));
            insert.execute();
        }
        transaction.commit();
    }

    // Every trigram the index holds, where (row, column, position): the same list as an index
    // built afresh from the table, or the index lost or repeated rows.
    void expectIndexEqualsARebuild()
    {
        auto db = raw();
        db.exec("CREATE VIRTUAL TABLE temp.rebuilt USING fts5(recipient, tracking, description, reference, "
                "content='', tokenize='trigram');"
                "INSERT INTO temp.rebuilt (rowid, recipient, tracking, description, reference) "
                "SELECT id, recipient, tracking, description, reference FROM shipments;"
                "CREATE VIRTUAL TABLE temp.kept_terms USING fts5vocab(main, shipments_search, instance);"
                "CREATE VIRTUAL TABLE temp.rebuilt_terms USING fts5vocab(temp, rebuilt, instance);");
        const auto terms = [&db](const std::string& table) {
            auto statement = db.prepare("SELECT term, doc, col, offset FROM temp." + table + " ORDER BY 1, 2, 3, 4");
            std::vector<std::string> result;
            while (statement.step()) {
                result.push_back(statement.columnText(0) + "|" + std::to_string(statement.columnInt64(1)) + "|" +
                                 statement.columnText(2) + "|" + std::to_string(statement.columnInt64(3)));
            }
            return result;
        };
        const auto rebuilt = terms("rebuilt_terms");
        ASSERT_FALSE(rebuilt.empty());
        EXPECT_EQ(terms("kept_terms"), rebuilt);
    }

    std::unique_ptr<ShipmentLog> openCompletingInBatches(std::int64_t batchRows, std::vector<std::int64_t>& batchEnds,
                                                         std::function<void()> betweenBatches = {})
    {
        ShipmentLog::IndexCompletion completion;
        completion.batchRows = batchRows;
        completion.afterBatch = [&batchEnds, betweenBatches](std::int64_t indexedThrough) {
            batchEnds.push_back(indexedThrough);
            if (betweenBatches) {
                betweenBatches();
            }
        };
        auto log = std::make_unique<ShipmentLog>(m_paths, m_mainQueue, m_systemLog, m_clock, std::move(completion));
        m_mainQueue.runAll();
        return log;
    }
};

TEST_F(ShipmentLogSearchTest, Search_RowsFromInsert_EqualThePlainQuery)
{
    auto log = open();
    for (const Row& row : kRows) {
        log->insert(record(row), false);
    }
    // The all-NULL row as an older release could leave it.
    raw().exec("UPDATE shipments SET recipient = NULL, tracking = NULL, description = NULL, reference = NULL "
               "WHERE id = 7;");
    expectSearchesEqualThePlainQuery(*log);
}

TEST_F(ShipmentLogSearchTest, Search_RowsFromImport_EqualThePlainQuery)
{
    std::string text = EndiciaMailLog::header() + "\n";
    for (const Row& row : kRows) {
        ShipmentRecord line = record(row);
        line.transactionID = "T";
        text += EndiciaMailLog::line(line) + "\n";
    }
    const auto path = m_folder.path() / "log.csv";
    std::ofstream(path, std::ios::binary) << text;

    auto log = open();
    const auto result = log->importEndiciaCSV(path);
    ASSERT_EQ(result.added, kRows.size());
    // The import trims its fields and dates rows by their minute: the plain query is the judge.
    expectSearchesEqualThePlainQuery(*log);
}

TEST_F(ShipmentLogSearchTest, Search_FileWrittenWithoutTheIndex_IsIndexedAfterOpen)
{
    {
        auto log = open();
        log->insert(record(kRows[0]), false);
    }
    // A release without the index dropped it, and another one added rows since.
    {
        auto db = raw();
        db.exec("DROP TABLE shipments_search; DROP TABLE shipments_search_state;");
        auto insert = db.prepare("INSERT INTO shipments (created_at, recipient, tracking, description, reference) "
                                 "VALUES (?, ?, ?, ?, ?)");
        for (std::size_t i = 1; i < kRows.size(); ++i) {
            const Row& row = kRows[i];
            insert.reset();
            insert.bindDouble(1, row.createdAt);
            const char* texts[] = {row.recipient, row.tracking, row.description, row.reference};
            for (int column = 0; column < 4; ++column) {
                if (texts[column] != nullptr) {
                    insert.bindText(column + 2, texts[column]);
                }
                else {
                    insert.bindNull(column + 2);
                }
            }
            insert.execute();
        }
    }
    auto log = open();
    // Until the index is complete the plain query answers, with the same rows.
    EXPECT_EQ(ids(log->search("main", 1000)), plainIds("main", 1000));
    log->waitForSearchIndex();
    expectSearchesEqualThePlainQuery(*log);

    // Rows another program adds later are taken in at the next open.
    raw().exec("INSERT INTO shipments (created_at, recipient) VALUES (900, 'Late Main');");
    log.reset();
    log = open();
    log->waitForSearchIndex();
    EXPECT_TRUE(log->searchIndexComplete());
    EXPECT_EQ(ids(log->search("late main", 1000)), plainIds("late main", 1000));
    EXPECT_THAT(m_systemLog.lines(), IsEmpty());
}

// More rows than the index offers one by one: a text in most rows, one whose index candidates
// mostly fail the LIKE test (the index matches "Main" and "Lane" in different columns, LIKE wants
// both in one), and dates shared across the boundary of the newest thousand rows.
TEST_F(ShipmentLogSearchTest, Search_ThousandsOfCandidates_EqualThePlainQuery)
{
    open().reset();
    // Ten rows to a date: the thousandth newest row (id 506) shares its date with ids 501-510.
    addUnindexedRows(1505);
    raw().exec("UPDATE shipments SET recipient = 'Old Main Lane' WHERE id IN (3, 4, 498, 499);"
               "UPDATE shipments SET recipient = 'New Main Lane' WHERE id = 1490;");
    auto log = open();
    log->waitForSearchIndex();
    ASSERT_TRUE(log->searchIndexComplete());
    for (const std::string search : {"Main", "main st", "Main%Lane", "Old Main", "Customer 1", "Lane", "no such"}) {
        for (const std::int64_t limit : {1, 3, 5, 1000, 1200}) {
            SCOPED_TRACE("search \"" + search + "\" limit " + std::to_string(limit));
            const auto expected = plainIds(search, limit);
            EXPECT_EQ(ids(log->search(search, limit)), expected);
            EXPECT_EQ(ids(log->rows(search, limit)), expected);
        }
    }
    EXPECT_EQ(plainIds("Main%Lane", 1000).size(), 5U);
    EXPECT_EQ(plainIds("Main", 1000).size(), 1000U);
}

// A file written without the index is indexed a batch a transaction: between two batches a
// writer on another connection gets in at once (no busy wait at all), and its rows are indexed too.
TEST_F(ShipmentLogSearchTest, CompleteIndex_OlderFile_CommitsEveryBatchAndLetsWritersIn)
{
    open().reset();
    addUnindexedRows(95);
    auto writer = raw();
    writer.exec("PRAGMA busy_timeout = 0;");
    std::vector<std::int64_t> batchEnds;
    int writes = 0;
    auto log = openCompletingInBatches(10, batchEnds, [&] {
        if (writes < 2) {
            EXPECT_NO_THROW(writer.exec("INSERT INTO shipments (created_at, recipient) VALUES (5000, 'Main Writer');"));
            ++writes;
        }
    });
    log->waitForSearchIndex();

    ASSERT_EQ(writes, 2);
    EXPECT_THAT(batchEnds, ElementsAre(10, 20, 30, 40, 50, 60, 70, 80, 90, 97));
    EXPECT_TRUE(log->searchIndexComplete());
    expectIndexEqualsARebuild();
    EXPECT_EQ(ids(log->search("main writer", 1000)), plainIds("main writer", 1000));
}

// A completion cut short (the log closed mid-way) leaves whole batches behind it: the next
// open goes on from the highest id indexed, and ends with the index a rebuild would give.
TEST_F(ShipmentLogSearchTest, CompleteIndex_CutShort_ResumesWhereItStopped)
{
    open().reset();
    addUnindexedRows(95);
    raw().exec("INSERT INTO shipments_search (rowid, recipient, tracking, description, reference) "
               "SELECT id, recipient, tracking, description, reference FROM shipments WHERE id <= 30;"
               "UPDATE shipments_search_state SET indexed_through = 30;");
    std::vector<std::int64_t> batchEnds;
    auto log = openCompletingInBatches(10, batchEnds);
    log->waitForSearchIndex();

    EXPECT_THAT(batchEnds, ElementsAre(40, 50, 60, 70, 80, 90, 95));
    EXPECT_TRUE(log->searchIndexComplete());
    expectIndexEqualsARebuild();
}

// Closed while it completes, wherever that falls: the next open still ends with a whole index.
TEST_F(ShipmentLogSearchTest, CompleteIndex_LogClosedMeanwhile_NextOpenCompletesIt)
{
    open().reset();
    addUnindexedRows(400);
    std::vector<std::int64_t> batchEnds;
    openCompletingInBatches(7, batchEnds).reset();
    auto log = open();
    log->waitForSearchIndex();
    EXPECT_TRUE(log->searchIndexComplete());
    expectIndexEqualsARebuild();
}

// An import on a worker holds the log for its whole transaction while the completion runs: the
// completion leaves the log's write turn free and waits outside it, so a write of the main thread
// ends at its own short wait, and the completion ends once the import has.
TEST_F(ShipmentLogSearchTest, CompleteIndex_ImportHoldsTheLog_AWriteEndsAtItsWaitAndTheIndexCompletesAfter)
{
    open().reset();
    addUnindexedRows(95);
    std::string content;
    for (int i = 0; i < 2500; ++i) {
        content += "\tStamp\t01/02/24 10:00 AM\tpiece-" + std::to_string(i) +
                   "\tImported Main\t\t1.00\t2\t\tPriority\t\t9400\n";
    }
    const auto importFile = m_folder.path() / "import.csv";
    std::ofstream(importFile) << content;

    std::promise<void> firstBatch;
    std::promise<void> importHolds;
    std::shared_future<void> importHeld = importHolds.get_future().share();
    std::promise<void> writing;
    ShipmentLog::IndexCompletion completion;
    completion.batchRows = 10;
    completion.afterBatch = [&, first = true](std::int64_t) mutable {
        // The import starts, and holds the log, between the first batch and the second.
        if (std::exchange(first, false)) {
            firstBatch.set_value();
            importHeld.wait();
        }
    };
    completion.beforeWrite = [&, batch = 0]() mutable {
        // The second batch's write begins (with the log's write turn) while the import holds the log.
        if (++batch == 2) {
            writing.set_value();
        }
    };
    auto log = std::make_unique<ShipmentLog>(m_paths, m_mainQueue, m_systemLog, m_clock, std::move(completion));
    m_mainQueue.runAll();
    firstBatch.get_future().wait();
    std::promise<void> reached;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::thread importing([&, first = true]() mutable {
        (void)log->storeEndiciaCSV(importFile, [&](double) {
            if (std::exchange(first, false)) {
                reached.set_value();
                released.wait();
            }
        });
    });
    reached.get_future().wait();
    importHolds.set_value();
    writing.get_future().wait();

    ShipmentRecord record = sample("Bought Meanwhile", 6000);
    record.transactionID = "bought-meanwhile";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW((void)log->insertUnlessLogged(record, std::chrono::milliseconds(100)), DatabaseError);
    // Its own short wait, not a lock's time-out (a busy machine adds seconds, never a time-out's worth).
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_LT(waited, Database::defaultBusyTimeout / 2)
        << std::chrono::duration_cast<std::chrono::milliseconds>(waited).count() << " ms";
    release.set_value();
    importing.join();
    log->waitForSearchIndex();

    EXPECT_TRUE(log->searchIndexComplete());
    expectIndexEqualsARebuild();
    EXPECT_EQ(log->search("imported main", 3000).size(), 2500U);
    EXPECT_THAT(m_systemLog.lines(), IsEmpty());
}

// A batch the log refuses for another reason than a lock ends the completion, and says why where
// every mailing-log failure is written; searches stay right on the plain query.
TEST_F(ShipmentLogSearchTest, CompleteIndex_BatchFails_WrittenToTheSystemLog)
{
    open().reset();
    addUnindexedRows(25);
    raw().exec("CREATE TRIGGER refuse_progress BEFORE UPDATE ON shipments_search_state "
               "BEGIN SELECT RAISE(ABORT, 'no room for the index'); END;");
    std::vector<std::int64_t> batchEnds;
    auto log = openCompletingInBatches(10, batchEnds);
    log->waitForSearchIndex();

    EXPECT_THAT(batchEnds, IsEmpty());
    EXPECT_FALSE(log->searchIndexComplete());
    EXPECT_THAT(m_systemLog.lines(), ElementsAre("Postwick SQL error: no room for the index"));
    EXPECT_EQ(ids(log->search("Customer 1", 1000)), plainIds("Customer 1", 1000));
}

TEST_F(ShipmentLogSearchTest, Write_WhileASearchHoldsARead_SucceedsAndFilesStayPrivate)
{
    auto log = open();
    log->insert(record(kRows[0]), true);
    m_mainQueue.runAll();
    const auto id = log->records().at(0).id;

    Database reader(file(), Database::Access::ReadOnly);
    Transaction reading(reader);
    auto held = reader.prepare("SELECT recipient FROM shipments");
    ASSERT_TRUE(held.step());

    log->updateStatus(id, "REFUND_PENDING");
    log->insert(record(kRows[1]), false);
    EXPECT_EQ(log->search("main", 1000).size(), 2U);
    m_mainQueue.runAll();
    EXPECT_EQ(log->records().at(0).status, "REFUND_PENDING");

    auto mode = raw().prepare("PRAGMA journal_mode");
    ASSERT_TRUE(mode.step());
    EXPECT_EQ(mode.columnText(0), "wal");
    for (const char* suffix : {"", "-wal", "-shm"}) {
        struct stat info {};
        ASSERT_EQ(::stat((file().string() + suffix).c_str(), &info), 0) << suffix;
        EXPECT_EQ(info.st_mode & 0777, 0600U) << suffix;
    }
    EXPECT_THROW(reader.exec("UPDATE shipments SET status = 'x';"), DatabaseError);
}

TEST_F(ShipmentLogSearchTest, PublishSearch_AskedForBeforeALaterReloadOrSearch_IsDropped)
{
    auto log = open();
    log->insert(record(kRows[0]), false);
    log->insert(record(kRows[1]), true);
    m_mainQueue.runAll();
    ASSERT_EQ(log->records().size(), 2U);

    // A status write after the search was asked for: its list stands.
    const auto outdated = log->requestSearch();
    log->updateStatus(log->records()[0].id, "DELIVERED");
    m_mainQueue.runAll();
    EXPECT_FALSE(log->publishSearch(outdated, log->search("BOB", 1000)));
    EXPECT_EQ(log->records().size(), 2U);

    // Of two searches only the later one shows.
    const auto first = log->requestSearch();
    const auto second = log->requestSearch();
    EXPECT_TRUE(log->publishSearch(second, log->search("Ann", 1000)));
    EXPECT_FALSE(log->publishSearch(first, log->search("BOB", 1000)));
    ASSERT_EQ(log->records().size(), 1U);
    EXPECT_EQ(log->records()[0].recipient, kRows[0].recipient);
}

} // namespace
} // namespace postwick::stores
