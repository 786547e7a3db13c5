// The journal's entries of purchases on their way to the carrier, beside the kept rows.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Dates.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using ::testing::SizeIs;

// A purchase about to be sent at `sentAt`: every field known before the carrier answers.
RequestedLabel requested(std::string rateId, double sentAt)
{
    RequestedLabel entry;
    entry.rateId = std::move(rateId);
    entry.keyName = "Desk live";
    entry.recipientName = "Marie | Roy";
    entry.row.createdAt = text::fromUnixSeconds(sentAt);
    entry.row.carrier = "FedEx";
    entry.row.service = "International Priority";
    entry.row.postage = 61.4;
    entry.row.recipient = "MARIE | ROY, 1 Rue Peel, Montreal QC H3A 1T1, CA";
    entry.row.services = "Reading Material, HS 4901.10.0040, Declared $12.50";
    entry.row.weight = "1 lb 0.0 oz";
    entry.row.weightOz = 16;
    entry.row.reference = "INV-7";
    entry.row.testMode = false;
    entry.row.isIntl = true;
    return entry;
}

class PendingLabelRequestTest : public ::testing::Test {
protected:
    test::TemporaryDirectory m_folder;
    platform::AppPaths m_paths{m_folder.path(), m_folder.path() / "tmp"};
    platform::ManualExecutor m_mainQueue;
    platform::CapturingSystemLog m_systemLog;
    platform::FakeClock m_clock{text::fromUnixSeconds(1'700'000'000)};
    PendingLabelJournal m_journal{m_paths};
};

TEST_F(PendingLabelRequestTest, WriteRequest_ReadBackWholeOldestFirstPrivateAndDropped)
{
    const RequestedLabel later = m_journal.newRequest(requested("rate_b", 1'700'000'200));
    const RequestedLabel earlier = m_journal.newRequest(requested("rate_a", 1'700'000'100));
    // Two presses of one rate are two entries.
    const RequestedLabel again = m_journal.newRequest(requested("rate_a", 1'700'000'300));
    EXPECT_NE(earlier.file, again.file);
    for (const RequestedLabel* entry : {&later, &earlier, &again}) {
        m_journal.writeRequest(*entry);
    }
    m_journal.syncRequest(earlier);
    struct stat info {};
    ASSERT_EQ(::stat(earlier.file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::vector<fs::path> damaged;
    const auto read = m_journal.requests(damaged);
    EXPECT_THAT(damaged, IsEmpty());
    ASSERT_THAT(read, SizeIs(3));
    EXPECT_EQ(read[0].file, earlier.file);
    EXPECT_EQ(read[1].file, later.file);
    EXPECT_EQ(read[0].rateId, "rate_a");
    EXPECT_EQ(read[0].keyName, "Desk live");
    EXPECT_EQ(read[0].recipientName, "Marie | Roy");
    EXPECT_EQ(read[0].row.createdAt, earlier.row.createdAt);
    EXPECT_EQ(read[0].row.recipient, earlier.row.recipient);
    EXPECT_EQ(read[0].row.services, earlier.row.services);
    EXPECT_EQ(read[0].row.postage, earlier.row.postage);
    EXPECT_EQ(read[0].row.weight, earlier.row.weight);
    EXPECT_EQ(read[0].row.reference, earlier.row.reference);
    EXPECT_EQ(read[0].row.carrier, "FedEx");
    EXPECT_FALSE(read[0].row.testMode);
    EXPECT_TRUE(read[0].row.isIntl);

    m_journal.dropRequest(read[0]);
    m_journal.dropRequest(read[0]);
    EXPECT_THAT(m_journal.requests(damaged), SizeIs(2));
}

TEST_F(PendingLabelRequestTest, Requests_KeptRowsAndEntriesLeaveEachOtherAlone_DamagedEntryMovedAside)
{
    ShipmentLog log(m_paths, m_mainQueue, m_systemLog, m_clock);
    const RequestedLabel entry = m_journal.newRequest(requested("rate_a", 1'700'000'100));
    m_journal.writeRequest(entry);
    ShipmentRecord kept = requested("rate_k", 1'700'000'050).row;
    kept.transactionID = "tx1";
    m_journal.keep(kept);
    const fs::path broken = m_journal.folder() / "rq-broken.request";
    std::ofstream(broken) << "{\"rate_id\": 7}";

    std::vector<fs::path> damaged;
    const auto read = m_journal.requests(damaged);
    ASSERT_THAT(read, SizeIs(1));
    EXPECT_EQ(read[0].file, entry.file);
    ASSERT_THAT(damaged, SizeIs(1));
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_TRUE(fs::exists(damaged[0]));

    // Storing the kept rows stores the one row and leaves the entry where it is.
    std::vector<PendingLabelJournal::SetAside> setAside;
    m_journal.storeInto(log, std::chrono::milliseconds(100),
                        [&](const PendingLabelJournal::SetAside& file) { setAside.push_back(file); });
    EXPECT_THAT(setAside, IsEmpty());
    EXPECT_THAT(log.rows("", 10), SizeIs(1));
    EXPECT_TRUE(fs::exists(entry.file));
    EXPECT_TRUE(m_journal.empty());
}

} // namespace
} // namespace postwick::stores
