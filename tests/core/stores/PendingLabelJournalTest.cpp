#include "core/stores/PendingLabelJournal.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "core/stores/Database.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Dates.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A label bought at `createdAt`, every field set; its bytes are a PDF's, not text.
ShipmentRecord bought(std::string transactionID, double createdAt)
{
    ShipmentRecord record;
    record.createdAt = text::fromUnixSeconds(createdAt);
    record.carrier = "FedEx";
    record.service = "International Priority";
    record.postage = 61.4;
    record.recipient = "MARIE ROY, 1 Rue Peel, Montreal QC H3A 1T1, CA";
    record.services = "Customs";
    record.tracking = "794601234567";
    record.trackingURL = "https://track.example/794601234567";
    record.weight = "1 lb 0.0 oz";
    record.weightOz = 16;
    record.descriptionText = "Books";
    record.reference = "INV-7";
    record.transactionID = std::move(transactionID);
    record.labelURL = "https://labels.example/1.pdf";
    record.testMode = true;
    record.zip11 = "";
    record.declaredValue = "12.50";
    record.email = "marie@example.com";
    record.zpl = std::string("%PDF-1.4\n\0\xff\xfe binary", 20);
    record.isIntl = true;
    record.customsDocURL = "https://labels.example/1-invoice.pdf";
    record.customsPDF = std::string("%PDF-1.4 invoice\0", 17);
    return record;
}

class PendingLabelJournalTest : public ::testing::Test {
protected:
    PendingLabelJournalTest() { m_mainQueue.runAll(); }

    [[nodiscard]] fs::path logFile() const { return m_folder.path() / "Postwick" / "mailing_log.sqlite"; }
    [[nodiscard]] std::vector<fs::path> folderFiles() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(m_journal.folder())) {
            found.push_back(entry.path().filename());
        }
        return found;
    }

    test::TemporaryDirectory m_folder;
    platform::AppPaths m_paths{m_folder.path(), m_folder.path() / "tmp"};
    platform::ManualExecutor m_mainQueue;
    platform::CapturingSystemLog m_systemLog;
    platform::FakeClock m_clock{text::fromUnixSeconds(1'700'000'000)};
    ShipmentLog m_log{m_paths, m_mainQueue, m_systemLog, m_clock};
    PendingLabelJournal m_journal{m_paths};
};

TEST_F(PendingLabelJournalTest, StoreInto_KeptRows_StoredWholeOldestFirstAndTheirFilesRemoved)
{
    ShipmentRecord later = bought("b7e1c0de", 1'700'000'200);
    later.zpl.reset();
    later.customsPDF.reset();
    const ShipmentRecord earlier = bought("a1f00d", 1'700'000'100);
    m_journal.keep(later);
    m_journal.keep(earlier);
    // The same transaction kept again replaces its file.
    m_journal.keep(earlier);
    ASSERT_THAT(folderFiles(), SizeIs(2));
    struct stat info {};
    ASSERT_EQ(::stat(m_journal.folder().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(m_journal.fileOf(earlier).c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    m_journal.storeInto(m_log, std::chrono::milliseconds(100));

    EXPECT_TRUE(m_journal.empty());
    EXPECT_THAT(folderFiles(), IsEmpty());
    const auto rows = m_log.rows("", 10);
    ASSERT_THAT(rows, SizeIs(2));
    // Newest first: the earlier purchase was stored first.
    const ShipmentRecord& first = rows.back();
    EXPECT_LT(first.id, rows.front().id);
    EXPECT_EQ(first.transactionID, earlier.transactionID);
    EXPECT_EQ(first.createdAt, earlier.createdAt);
    EXPECT_EQ(first.carrier, earlier.carrier);
    EXPECT_EQ(first.service, earlier.service);
    EXPECT_EQ(first.postage, earlier.postage);
    EXPECT_EQ(first.recipient, earlier.recipient);
    EXPECT_EQ(first.tracking, earlier.tracking);
    EXPECT_EQ(first.weight, earlier.weight);
    EXPECT_EQ(first.weightOz, earlier.weightOz);
    EXPECT_EQ(first.reference, earlier.reference);
    EXPECT_EQ(first.testMode, earlier.testMode);
    EXPECT_EQ(first.declaredValue, earlier.declaredValue);
    EXPECT_EQ(first.isIntl, earlier.isIntl);
    EXPECT_EQ(first.customsDocURL, earlier.customsDocURL);
    EXPECT_EQ(m_log.zpl(first.id), earlier.zpl);
    EXPECT_EQ(m_log.customsPDF(first.id), earlier.customsPDF);
    EXPECT_EQ(m_log.zpl(rows.front().id), std::nullopt);
}

TEST_F(PendingLabelJournalTest, StoreInto_RowAlreadyInTheLog_NotInsertedTwice)
{
    // An earlier run stored the row but ended before its file was removed.
    const ShipmentRecord record = bought("c0ffee", 1'700'000'100);
    m_log.insert(record, false);
    m_journal.keep(record);

    m_journal.storeInto(m_log, std::chrono::milliseconds(100));

    EXPECT_TRUE(m_journal.empty());
    const auto rows = m_log.rows("", 10);
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_EQ(rows.front().transactionID, "c0ffee");
}

TEST_F(PendingLabelJournalTest, StoreInto_LogHeldByAnotherConnection_ThrowsAndKeepsTheRow)
{
    const ShipmentRecord record = bought("d00d", 1'700'000'100);
    m_journal.keep(record);
    {
        Database other(logFile());
        other.exec("BEGIN IMMEDIATE;");
        EXPECT_THROW(m_journal.storeInto(m_log, std::chrono::milliseconds(20)), DatabaseError);
        EXPECT_TRUE(fs::exists(m_journal.fileOf(record)));
        other.exec("ROLLBACK;");
    }
    EXPECT_THAT(m_log.rows("", 10), IsEmpty());

    // The log's own inserts wait the usual time again.
    m_journal.storeInto(m_log, std::chrono::milliseconds(20));
    EXPECT_THAT(m_log.rows("", 10), SizeIs(1));
    EXPECT_FALSE(fs::exists(m_journal.fileOf(record)));
}

TEST_F(PendingLabelJournalTest, StoreInto_FileThatDoesNotDecode_MovedAsideAndTheOthersStored)
{
    const ShipmentRecord record = bought("e1e1", 1'700'000'100);
    m_journal.keep(record);
    std::ofstream(m_journal.folder() / "tx-0bad.json") << R"({"carrier": "USPS"})";

    m_journal.storeInto(m_log, std::chrono::milliseconds(100));

    EXPECT_THAT(m_log.rows("", 10), SizeIs(1));
    EXPECT_TRUE(m_journal.empty());
    const auto left = folderFiles();
    ASSERT_THAT(left, SizeIs(1));
    EXPECT_TRUE(left.front().string().starts_with("tx-0bad.json.corrupt-")) << left.front();
}

TEST_F(PendingLabelJournalTest, FileOf_TransactionIdsFromOutside_NeverLeaveTheFolder)
{
    for (const std::string id : {"../../etc/passwd", "a/b", "", ".", "x y%?#"}) {
        ShipmentRecord record = bought(id, 1'700'000'100);
        EXPECT_EQ(m_journal.fileOf(record).parent_path(), m_journal.folder()) << id;
    }
    EXPECT_NE(m_journal.fileOf(bought("ab", 1)), m_journal.fileOf(bought("ab ", 1)));
}

class PendingLabelRetryTest : public PendingLabelJournalTest {
protected:
    platform::ManualOneShotScheduler m_scheduler;
};

TEST_F(PendingLabelRetryTest, Construct_RowsKeptByAnEarlierRun_StoredAtOnce)
{
    m_journal.keep(bought("f00", 1'700'000'100));

    const PendingLabelRetry retry(m_log, m_paths, m_mainQueue, m_scheduler);

    EXPECT_THAT(m_log.rows("", 10), SizeIs(1));
    EXPECT_TRUE(retry.journal().empty());
    EXPECT_EQ(m_scheduler.pending(), 0u);
}

TEST_F(PendingLabelRetryTest, Keep_LogBusy_RetriesOnTheMainQueueWaitingLongerEachTime)
{
    const ShipmentRecord record = bought("0a0b", 1'700'000'100);
    auto retry = std::make_unique<PendingLabelRetry>(m_log, m_paths, m_mainQueue, m_scheduler);
    Database other(logFile());
    other.exec("BEGIN IMMEDIATE;");
    retry->keep(record);
    ASSERT_EQ(m_scheduler.pending(), 1u);

    // Due after the first delay; the attempt itself runs on the main queue, and fails.
    EXPECT_EQ(m_scheduler.advance(PendingLabelRetry::firstDelay), 1u);
    EXPECT_THAT(m_log.rows("", 10), IsEmpty());
    EXPECT_EQ(m_mainQueue.runAll(), 1u);
    EXPECT_THAT(m_log.rows("", 10), IsEmpty());
    EXPECT_FALSE(retry->journal().empty());
    // The next attempt waits twice as long.
    EXPECT_EQ(m_scheduler.advance(PendingLabelRetry::firstDelay), 0u);
    other.exec("COMMIT;");
    EXPECT_EQ(m_scheduler.advance(PendingLabelRetry::firstDelay), 1u);
    m_mainQueue.runAll();

    EXPECT_THAT(m_log.rows("", 10), SizeIs(1));
    EXPECT_TRUE(retry->journal().empty());
    EXPECT_EQ(m_scheduler.pending(), 0u);

    // A retry still waiting when the log's owner goes is withdrawn.
    other.exec("BEGIN IMMEDIATE;");
    retry->keep(bought("0c0d", 1'700'000'200));
    ASSERT_EQ(m_scheduler.pending(), 1u);
    retry.reset();
    EXPECT_EQ(m_scheduler.pending(), 0u);
    other.exec("ROLLBACK;");
}

} // namespace
} // namespace postwick::stores
