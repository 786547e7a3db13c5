// The journal's entries of purchases on their way to the carrier, beside the kept rows.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "core/Error.h"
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
    // The sentAt time becomes row.createdAt, which is what the journal sorts its entries by when
    // they are read back.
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

// Each test gets a fresh temporary folder, so journal files never carry over from one test to the
// next. The clock is fixed at 1,700,000,000 seconds, and the journal and any ShipmentLog built
// here share the same AppPaths.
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
    // The later purchase is created and written first, so getting rate_a back first shows that
    // requests() orders entries by createdAt (100, 200, 300) and not by the order they were
    // written.
    const RequestedLabel later = m_journal.newRequest(requested("rate_b", 1'700'000'200));
    const RequestedLabel earlier = m_journal.newRequest(requested("rate_a", 1'700'000'100));
    // Two presses of one rate are two entries.
    const RequestedLabel again = m_journal.newRequest(requested("rate_a", 1'700'000'300));
    // newRequest gives each entry its own file even when the rate and the rest of the data repeat.
    EXPECT_NE(earlier.file, again.file);
    for (const RequestedLabel* entry : {&later, &earlier, &again}) {
        m_journal.writeRequest(*entry);
    }
    // After syncing, the entry file must be readable and writable by its owner only (mode 0600).
    m_journal.syncRequest(earlier);
    struct stat info {};
    ASSERT_EQ(::stat(earlier.file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    std::vector<PendingLabelJournal::DamagedRequest> damaged;
    // requests() returns the entries it can decode and reports any others through the damaged
    // out-parameter instead of throwing.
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

    // Dropping the same entry a second time leaves the other two untouched and does not throw.
    m_journal.dropRequest(read[0]);
    m_journal.dropRequest(read[0]);
    EXPECT_THAT(m_journal.requests(damaged), SizeIs(2));
}

TEST_F(PendingLabelRequestTest, Requests_KeptRowsAndEntriesLeaveEachOtherAlone_DamagedEntryMovedAside)
{
    // The ShipmentLog is built on the same paths as the journal, so storeInto below writes into
    // this test's folder.
    ShipmentLog log(m_paths, m_mainQueue, m_systemLog, m_clock);
    const RequestedLabel entry = m_journal.newRequest(requested("rate_a", 1'700'000'100));
    m_journal.writeRequest(entry);
    ShipmentRecord kept = requested("rate_k", 1'700'000'050).row;
    kept.transactionID = "tx1";
    // keep() holds a finished row with a transaction id in the journal, next to the request
    // entries.
    m_journal.keep(kept);
    const fs::path broken = m_journal.folder() / "rq-0B0D2D3B-41A4-4C55-9E6A-2F4D2A0C7E11.request";
    // The name has the journal's own upper-case form, but rate_id holds a number, so this file
    // should be reported as damaged and not loaded.
    std::ofstream(broken) << "{\"rate_id\": 7}";

    std::vector<PendingLabelJournal::DamagedRequest> damaged;
    const auto read = m_journal.requests(damaged);
    ASSERT_THAT(read, SizeIs(1));
    EXPECT_EQ(read[0].file, entry.file);
    ASSERT_THAT(damaged, SizeIs(1));
    // A damaged file is moved out of the entry name, so later reads no longer return it.
    // damaged[0].file names where it went.
    EXPECT_FALSE(fs::exists(broken));
    EXPECT_TRUE(damaged[0].movedAside);
    EXPECT_TRUE(fs::exists(damaged[0].file));

    // Storing the kept rows stores the one row and leaves the entry where it is.
    std::vector<PendingLabelJournal::SetAside> setAside;
    // The callback gets each file that storeInto sets aside. Here it gets none, because the only
    // kept row is stored successfully.
    m_journal.storeInto(log, std::chrono::milliseconds(100),
                        [&](const PendingLabelJournal::SetAside& file) { setAside.push_back(file); });
    EXPECT_THAT(setAside, IsEmpty());
    EXPECT_THAT(log.rows("", 10), SizeIs(1));
    EXPECT_TRUE(fs::exists(entry.file));
    // empty() is true here even though the request entry's file still exists on disk.
    EXPECT_TRUE(m_journal.empty());
}

// Only files the journal wrote are acted on (and later removed): a link to an entry, or a copy
// under another name, is neither read nor touched.
TEST_F(PendingLabelRequestTest, Requests_OnlyRegularFilesOfTheJournalsOwnNames)
{
    const RequestedLabel entry = m_journal.newRequest(requested("rate_a", 1'700'000'100));
    m_journal.writeRequest(entry);
    // A copy of a real entry placed outside the journal folder. The links below point to it.
    const fs::path outside = m_folder.path() / "outside.request";
    fs::copy_file(entry.file, outside);
    // Each of these is skipped for its name: a lower-case id, a non-id suffix, an empty id, or an
    // extra extension after .request.
    const std::vector<fs::path> strangers{
        m_journal.folder() / "rq-link.request",
        m_journal.folder() / "rq-0b0d2d3b-41a4-4c55-9e6a-2f4d2a0c7e11.request",
        m_journal.folder() / "rq-copy.request",
        m_journal.folder() / "rq-.request",
        m_journal.folder() / "rq-0B0D2D3B-41A4-4C55-9E6A-2F4D2A0C7E11.request.bak",
    };
    // This name fits the journal's form, but it is a link to a file outside the folder, so it is
    // neither read nor reported as damaged.
    fs::create_symlink(outside, m_journal.folder() / "rq-0B0D2D3B-41A4-4C55-9E6A-2F4D2A0C7E12.request");
    fs::create_symlink(outside, strangers[0]);
    for (std::size_t i = 1; i < strangers.size(); ++i) {
        fs::copy_file(entry.file, strangers[i]);
    }

    std::vector<PendingLabelJournal::DamagedRequest> damaged;
    const auto read = m_journal.requests(damaged);
    ASSERT_THAT(read, SizeIs(1));
    EXPECT_EQ(read[0].file, entry.file);
    EXPECT_THAT(damaged, IsEmpty());
    for (const fs::path& stranger : strangers) {
        // symlink_status checks the link itself, not its target, so this shows that no stranger
        // file was moved or removed.
        EXPECT_TRUE(fs::exists(fs::symlink_status(stranger))) << stranger;
    }
    EXPECT_TRUE(fs::exists(outside));
}

TEST_F(PendingLabelRequestTest, Requests_FolderThatCannotBeListed_IsAnErrorNotAnEmptyJournal)
{
    std::vector<PendingLabelJournal::DamagedRequest> damaged;
    // None written yet: no folder, no entry.
    EXPECT_THAT(m_journal.requests(damaged), IsEmpty());
    // A file where the folder should be cannot be listed.
    fs::create_directories(m_journal.folder().parent_path());
    // A regular file at the folder's path makes listing fail, and that must come back as a
    // SystemError, not as zero entries.
    std::ofstream(m_journal.folder()) << "not a folder";
    EXPECT_THROW((void)m_journal.requests(damaged), SystemError);
}

// Entries written by earlier versions carry no key fingerprint and still load.
TEST_F(PendingLabelRequestTest, Requests_EntryWithoutFingerprint_LoadsWithNone)
{
    // The fingerprint and the told flags are set first, to show that they round-trip when they are
    // present.
    RequestedLabel entry = m_journal.newRequest(requested("rate_a", 1'700'000'100));
    entry.keyFingerprint = "0123456789abcdef0123456789abcdef";
    entry.toldUnchecked = true;
    m_journal.writeRequest(entry);
    std::vector<PendingLabelJournal::DamagedRequest> damaged;
    ASSERT_THAT(m_journal.requests(damaged), SizeIs(1));
    EXPECT_EQ(m_journal.requests(damaged)[0].keyFingerprint, entry.keyFingerprint);
    EXPECT_TRUE(m_journal.requests(damaged)[0].toldUnchecked);

    // The saved JSON is re-read and the three newer keys are removed, so the file looks like an
    // entry from before those fields existed.
    nlohmann::json old = nlohmann::json::parse(*platform::AppPaths::readFile(entry.file));
    old.erase("key_fingerprint");
    old.erase("told_waiting");
    old.erase("told_unchecked");
    // The stripped JSON is written over the entry's own file, so it keeps a name the journal
    // accepts.
    std::ofstream(entry.file, std::ios::trunc) << old.dump();
    const auto read = m_journal.requests(damaged);
    ASSERT_THAT(read, SizeIs(1));
    EXPECT_THAT(damaged, IsEmpty());
    // Missing keys load as an empty fingerprint and false flags, not as a damaged entry.
    EXPECT_EQ(read[0].keyFingerprint, "");
    EXPECT_FALSE(read[0].toldWaiting);
    EXPECT_FALSE(read[0].toldUnchecked);
    EXPECT_EQ(read[0].rateId, "rate_a");
}

} // namespace
} // namespace postwick::stores
