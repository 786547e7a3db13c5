#include "core/stores/PendingLabelJournal.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "core/stores/Database.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/ShipmentLog.h"
#include "core/text/Dates.h"
#include "support/RecordingPrompter.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;
using ::testing::StartsWith;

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

    PendingLabelJournal::SetAsideReport report()
    {
        return [this](const PendingLabelJournal::SetAside& aside) { m_setAside.push_back(aside); };
    }
    void store() { m_journal.storeInto(m_log, std::chrono::milliseconds(100), report()); }

    test::TemporaryDirectory m_folder;
    platform::AppPaths m_paths{m_folder.path(), m_folder.path() / "tmp"};
    platform::ManualExecutor m_mainQueue;
    platform::CapturingSystemLog m_systemLog;
    platform::FakeClock m_clock{text::fromUnixSeconds(1'700'000'000)};
    ShipmentLog m_log{m_paths, m_mainQueue, m_systemLog, m_clock};
    PendingLabelJournal m_journal{m_paths};
    std::vector<PendingLabelJournal::SetAside> m_setAside;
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

    store();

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

    store();

    EXPECT_TRUE(m_journal.empty());
    const auto rows = m_log.rows("", 10);
    ASSERT_THAT(rows, SizeIs(1));
    EXPECT_EQ(rows.front().transactionID, "c0ffee");
}

// A FedEx invoice that came after its row was stored, kept with the row while the log could not
// take it: the row stored is not added again, and takes the invoice it lacks (only that).
TEST_F(PendingLabelJournalTest, StoreInto_RowLoggedWithoutItsInvoice_TheKeptInvoiceIsAdded)
{
    ShipmentRecord stored = bought("fed0ce", 1'700'000'100);
    stored.customsPDF.reset();
    m_log.insert(stored, false);
    ShipmentRecord withInvoice = stored;
    withInvoice.customsPDF = std::string("%PDF-1.4 invoice\0", 17);
    withInvoice.status = "kept copy";
    m_journal.keep(withInvoice);
    // A row that has its document keeps it.
    const ShipmentRecord other = bought("0ther", 1'700'000'200);
    m_log.insert(other, false);
    ShipmentRecord otherAgain = other;
    otherAgain.customsPDF = "another invoice";
    m_journal.keep(otherAgain);

    store();

    EXPECT_TRUE(m_journal.empty());
    const auto rows = m_log.rows("", 10);
    ASSERT_THAT(rows, SizeIs(2));
    const ShipmentRecord& fedex = rows.back();
    EXPECT_EQ(fedex.transactionID, "fed0ce");
    EXPECT_EQ(fedex.status, stored.status);
    EXPECT_EQ(m_log.customsPDF(fedex.id), withInvoice.customsPDF);
    EXPECT_EQ(m_log.customsPDF(rows.front().id), other.customsPDF);
}

TEST_F(PendingLabelJournalTest, StoreInto_LogHeldByAnotherConnection_ThrowsAndKeepsTheRow)
{
    const ShipmentRecord record = bought("d00d", 1'700'000'100);
    m_journal.keep(record);
    {
        Database other(logFile());
        other.exec("BEGIN IMMEDIATE;");
        EXPECT_THROW(m_journal.storeInto(m_log, std::chrono::milliseconds(20), report()), DatabaseError);
        EXPECT_TRUE(fs::exists(m_journal.fileOf(record)));
        other.exec("ROLLBACK;");
    }
    EXPECT_THAT(m_log.rows("", 10), IsEmpty());

    // The log's own inserts wait the usual time again.
    m_journal.storeInto(m_log, std::chrono::milliseconds(20), report());
    EXPECT_THAT(m_log.rows("", 10), SizeIs(1));
    EXPECT_FALSE(fs::exists(m_journal.fileOf(record)));
}

// The transaction id as a kept file's name spells it.
std::string hexOf(std::string_view bytes)
{
    std::string text;
    for (const char c : bytes) {
        char digits[3];
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        text += digits;
    }
    return text;
}

std::string readText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const fs::path& file, std::string_view text)
{
    std::ofstream(file, std::ios::binary) << text;
}

// Each damaged or refused file is set aside and told about on its own, with what names its
// label; the rows around it still reach the log, and nothing of it is lost.
TEST_F(PendingLabelJournalTest, StoreInto_DamagedOrRefusedFiles_EachSetAsideAndReportedTheOthersStored)
{
    const ShipmentRecord first = bought("600d01", 1'700'000'100);
    const ShipmentRecord last = bought("600d02", 1'700'000'300);
    m_journal.keep(first);
    m_journal.keep(last);
    // A whole row as this journal writes it, to damage.
    const ShipmentRecord model = bought("", 1'700'000'200);
    m_journal.keep(model);
    const nlohmann::json row = nlohmann::json::parse(readText(m_journal.fileOf(model)));
    fs::remove(m_journal.fileOf(model));
    const auto withField = [&row](const char* key, nlohmann::json value, const std::string& transactionID) {
        nlohmann::json changed = row;
        changed[key] = std::move(value);
        changed["transaction_id"] = transactionID;
        return changed.dump();
    };
    struct Case {
        std::string transactionID;
        std::string text;
        std::string reason;
        // The tracking number, when the file still tells it.
        std::string tracking = "794601234567";
    };
    const std::vector<Case> cases{
        {"not-json", "{\"transaction_id\": \"not-json\", ", "It is not JSON text.", ""},
        {"cut-short", R"({"transaction_id": "cut-short", "tracking": "794601234567", "carrier": "USPS"})",
         "not a whole row"},
        {"date-max", withField("created_at_us", INT64_MAX, "date-max"), "date is out of range"},
        {"date-min", withField("created_at_us", INT64_MIN, "date-min"), "date is out of range"},
        {"date-huge", withField("created_at_us", UINT64_MAX, "date-huge"), "date is out of range"},
        {"date-float", withField("created_at_us", 1e300, "date-float"), "date is out of range"},
        {"date-text", withField("created_at_us", "NaN", "date-text"), "date is out of range"},
        {"postage-null", withField("postage", nullptr, "postage-null"), "not a number"},
        {"label-not-base64", withField("zpl", "*not base64*", "label-not-base64"), "not base64"},
        {"flag-number", withField("test_mode", 1, "flag-number"), "not a whole row"},
        // Another label's row under this name: a copy renamed, or a file put there.
        {"renamed", withField("created_at_us", 1'700'000'250'000'000, "other"), "name is not the one"},
        // Read whole, but the log refuses it: dated at the epoch.
        {"undated", withField("created_at_us", 0, "undated"), "no date"},
    };
    for (const Case& c : cases) {
        writeText(m_journal.folder() / ("tx-" + hexOf(c.transactionID) + ".json"), c.text);
    }

    store();

    const auto rows = m_log.rows("", 10);
    ASSERT_THAT(rows, SizeIs(2));
    EXPECT_EQ(rows.back().transactionID, "600d01");
    EXPECT_EQ(rows.front().transactionID, "600d02");
    EXPECT_TRUE(m_journal.empty());
    ASSERT_THAT(m_setAside, SizeIs(cases.size()));
    for (const Case& c : cases) {
        const auto aside = std::find_if(m_setAside.begin(), m_setAside.end(), [&](const auto& a) {
            return a.file.filename().string().starts_with("tx-" + hexOf(c.transactionID) + ".json.corrupt-");
        });
        ASSERT_NE(aside, m_setAside.end()) << c.transactionID;
        EXPECT_EQ(aside->transactionID, c.transactionID == "renamed" ? "other" : c.transactionID);
        EXPECT_EQ(aside->tracking, c.tracking) << c.transactionID;
        EXPECT_THAT(aside->reason, HasSubstr(c.reason)) << c.transactionID;
        // Moved, not changed: the paid label's row is still there to be recovered.
        EXPECT_EQ(readText(aside->file), c.text) << c.transactionID;
    }
}

// Only the names this journal gives are its files: anything else in the folder is neither
// stored nor removed.
TEST_F(PendingLabelJournalTest, StoreInto_FilesNotNamedAsKept_LeftAlone)
{
    const ShipmentRecord model = bought("6162", 1'700'000'100);
    m_journal.keep(model);
    const std::string row = readText(m_journal.fileOf(model));
    fs::remove(m_journal.fileOf(model));
    const fs::path outside = m_folder.path() / "elsewhere.json";
    writeText(outside, row);
    const std::vector<std::string> names{"notes.json",       "tx-6162 copy.json", "copy of tx-6162.json",
                                         "tx-6162.json.bak", "TX-6162.json",      "tx-6B.json",
                                         "tx-616.json",      "tx-.json",          "at-.json",
                                         "at-12x.json",      ".tx-6162.json-tmp", "tx-6162.JSON"};
    for (const std::string& name : names) {
        writeText(m_journal.folder() / name, row);
    }
    // A link under a kept name: its target is no file of the journal's.
    fs::create_symlink(outside, m_journal.fileOf(model));

    store();

    EXPECT_THAT(m_log.rows("", 10), IsEmpty());
    EXPECT_THAT(m_setAside, IsEmpty());
    EXPECT_TRUE(m_journal.empty());
    for (const std::string& name : names) {
        EXPECT_EQ(readText(m_journal.folder() / name), row) << name;
    }
    EXPECT_TRUE(fs::is_symlink(m_journal.fileOf(model)));
    EXPECT_EQ(readText(outside), row);
}

// A damaged file whose name leaves no room for the ".corrupt-<time>" ending stays where it is:
// the other rows are stored all the same, and it is told about once in this run.
TEST_F(PendingLabelJournalTest, StoreInto_FileCannotBeMovedAside_OthersStoredAndToldOnce)
{
    const std::string longID(120, 'L');
    const fs::path damaged = m_journal.folder() / ("tx-" + hexOf(longID) + ".json");
    ASSERT_LE(damaged.filename().string().size(), 255u);
    m_journal.keep(bought("600d", 1'700'000'100));
    writeText(damaged, "damaged");

    store();
    m_journal.keep(bought("600e", 1'700'000'200));
    store();

    EXPECT_THAT(m_log.rows("", 10), SizeIs(2));
    ASSERT_THAT(m_setAside, SizeIs(1));
    EXPECT_EQ(m_setAside.front().transactionID, longID);
    EXPECT_EQ(m_setAside.front().file, damaged);
    EXPECT_THAT(m_setAside.front().reason, HasSubstr("could not be moved aside"));
    EXPECT_EQ(readText(damaged), "damaged");
    EXPECT_TRUE(m_journal.empty());
}

// Numbers JSON cannot spell and dates far from today are kept and read back as they were:
// the row reaches the log rather than being lost as a file that does not decode.
TEST_F(PendingLabelJournalTest, Keep_UnusualNumbers_ReadBackAsKept)
{
    struct Case {
        const char* transactionID;
        double postage;
        double weightOz;
        std::chrono::system_clock::time_point createdAt;
    };
    const auto inf = std::numeric_limits<double>::infinity();
    using std::chrono::sys_days;
    const std::vector<Case> cases{
        {"pos-inf", inf, 16, text::fromUnixSeconds(1'700'000'100)},
        {"neg-inf", -inf, -inf, text::fromUnixSeconds(1'700'000'101)},
        {"nan", std::numeric_limits<double>::quiet_NaN(), 2, text::fromUnixSeconds(1'700'000'102)},
        {"tiny", std::numeric_limits<double>::denorm_min(), -0.5, text::fromUnixSeconds(1'700'000'103)},
        {"huge", std::numeric_limits<double>::max(), 1e-300, text::fromUnixSeconds(1'700'000'104)},
        {"year-2200", 1.25, 3, sys_days{std::chrono::year{2200} / 1 / 1}},
        {"before-1970", 1.25, 3, sys_days{std::chrono::year{1969} / 12 / 31}},
    };
    for (const Case& c : cases) {
        ShipmentRecord record = bought(c.transactionID, 1);
        record.createdAt = c.createdAt;
        record.postage = c.postage;
        record.weightOz = c.weightOz;
        m_journal.keep(record);
    }

    store();

    EXPECT_THAT(m_setAside, IsEmpty());
    EXPECT_TRUE(m_journal.empty());
    const auto rows = m_log.rows("", 100);
    ASSERT_THAT(rows, SizeIs(cases.size()));
    for (const Case& c : cases) {
        const auto row =
            std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r.transactionID == c.transactionID; });
        ASSERT_NE(row, rows.end()) << c.transactionID;
        EXPECT_EQ(row->createdAt, c.createdAt) << c.transactionID;
        // The log itself stores NaN as NULL, which reads as 0.
        if (!std::isnan(c.postage)) {
            EXPECT_EQ(row->postage, c.postage) << c.transactionID;
        }
        EXPECT_EQ(row->weightOz, c.weightOz) << c.transactionID;
    }
}

TEST_F(PendingLabelJournalTest, Keep_TextNotUtf8_ThrowsSystemErrorAndWritesNothing)
{
    ShipmentRecord record = bought("bad-text", 1'700'000'100);
    record.recipient = "JOS\xC9 DIAZ";
    EXPECT_THROW(m_journal.keep(record), SystemError);
    EXPECT_FALSE(fs::exists(m_journal.fileOf(record)));
}

// Kept again after an earlier attempt stored it but could not remove its file: found in the log
// by its transaction id, or without one by its moment of purchase and tracking number.
TEST_F(PendingLabelJournalTest, StoreInto_RowLoggedButItsFileLeft_NotInsertedAgain)
{
    for (const std::string transactionID : {"c0ffee", ""}) {
        SCOPED_TRACE("transaction id \"" + transactionID + "\"");
        ShipmentRecord record = bought(transactionID, 1'700'000'100);
        record.createdAt += std::chrono::microseconds(transactionID.empty() ? 1 : 2);
        m_log.insert(record, false);

        for (int attempt = 0; attempt < 2; ++attempt) {
            m_journal.keep(record);
            store();
        }

        const auto rows = m_log.rows("", 10);
        EXPECT_EQ(
            std::count_if(rows.begin(), rows.end(), [&](const auto& r) { return r.transactionID == transactionID; }),
            1);
        EXPECT_TRUE(m_journal.empty());
    }
}

// Without a transaction id, a row of another moment or another tracking number is another label.
TEST_F(PendingLabelJournalTest, StoreInto_NoTransactionId_OtherLabelsAreNotItsRow)
{
    const auto moment = text::fromUnixSeconds(1'700'000'100);
    ShipmentRecord sameMoment = bought("", 1);
    sameMoment.createdAt = moment;
    sameMoment.tracking = "9400111";
    m_log.insert(sameMoment, false);
    ShipmentRecord nextMicrosecond = bought("", 1);
    nextMicrosecond.createdAt = moment + std::chrono::microseconds(1);
    m_log.insert(nextMicrosecond, false);
    ShipmentRecord kept = bought("", 1);
    kept.createdAt = moment;
    m_journal.keep(kept);

    store();

    EXPECT_THAT(m_log.rows("", 10), SizeIs(3));
    EXPECT_TRUE(m_journal.empty());
}

TEST_F(PendingLabelJournalTest, FileOf_TransactionIdsFromOutside_NeverLeaveTheFolder)
{
    for (const std::string id : {"../../etc/passwd", "a/b", "", ".", "x y%?#"}) {
        ShipmentRecord record = bought(id, 1'700'000'100);
        EXPECT_EQ(m_journal.fileOf(record).parent_path(), m_journal.folder()) << id;
    }
    EXPECT_NE(m_journal.fileOf(bought("ab", 1)), m_journal.fileOf(bought("ab ", 1)));
}

// Runs `body` in a child process as a user whom file modes bind (root ignores them): as root,
// the child becomes "nobody", to whom `root` and everything in it is handed, except `hidden`,
// which stays root's own with no access for others; as another user, `hidden` is made
// unreadable for that user. The child's answer, or nothing when it could not run so.
std::optional<std::string> runBoundByModes(const fs::path& root, const fs::path& hidden,
                                           const std::function<std::string()>& body)
{
    constexpr uid_t nobody = 65534;
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
            if (::lchown(it->path().c_str(), nobody, nobody) != 0) {
                return std::nullopt;
            }
        }
        if (error || ::chown(root.c_str(), nobody, nobody) != 0 || ::chown(hidden.c_str(), 0, 0) != 0) {
            return std::nullopt;
        }
    }
    if (::chmod(hidden.c_str(), asRoot ? 0700 : 0) != 0) {
        return std::nullopt;
    }
    int answer[2];
    if (::pipe(answer) != 0) {
        return std::nullopt;
    }
    const pid_t child = ::fork();
    if (child < 0) {
        return std::nullopt;
    }
    if (child == 0) {
        ::close(answer[0]);
        if (asRoot && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(77);
        }
        std::string text;
        try {
            text = body();
        }
        catch (const std::exception& error) {
            text = std::string("threw: ") + error.what();
        }
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t written = ::write(answer[1], text.data() + done, text.size() - done);
            if (written <= 0) {
                ::_exit(1);
            }
            done += static_cast<std::size_t>(written);
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    std::string text;
    char buffer[4096];
    for (ssize_t got = 0; (got = ::read(answer[0], buffer, sizeof buffer)) > 0;) {
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(answer[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return text;
}

// A kept file its user cannot read (another owner, no access) holds up nothing: it is set aside
// and told about, and the others are stored. A folder its user cannot read is an error, not an
// empty journal.
TEST(PendingLabelJournalAsAUserTest, StoreInto_FileOrFolderTheUserCannotRead)
{
    for (const bool folderUnreadable : {false, true}) {
        SCOPED_TRACE(folderUnreadable ? "folder" : "file");
        test::TemporaryDirectory folder;
        const platform::AppPaths paths(folder.path(), folder.path() / "tmp");
        {
            PendingLabelJournal journal(paths);
            journal.keep(bought("600d", 1'700'000'100));
            journal.keep(bought("unreadable", 1'700'000'200));
        }
        const PendingLabelJournal parentJournal(paths);
        const fs::path hidden =
            folderUnreadable ? parentJournal.folder() : parentJournal.fileOf(bought("unreadable", 1));
        const auto answer = runBoundByModes(folder.path(), hidden, [&paths] {
            platform::ManualExecutor mainQueue;
            platform::CapturingSystemLog systemLog;
            const platform::FakeClock clock(text::fromUnixSeconds(1'700'000'000));
            ShipmentLog log(paths, mainQueue, systemLog, clock);
            PendingLabelJournal journal(paths);
            std::string text;
            try {
                text += journal.empty() ? "empty|" : "not empty|";
            }
            catch (const SystemError& error) {
                text += std::string("empty() threw: ") + error.what() + "|";
            }
            std::vector<PendingLabelJournal::SetAside> setAside;
            try {
                journal.storeInto(log, std::chrono::milliseconds(100),
                                  [&](const PendingLabelJournal::SetAside& aside) { setAside.push_back(aside); });
            }
            catch (const SystemError& error) {
                text += std::string("storeInto() threw: ") + error.what() + "|";
            }
            text += "stored " + std::to_string(log.rows("", 10).size()) + "|";
            for (const auto& aside : setAside) {
                text += "set aside " + aside.transactionID + ": " + aside.reason + " now " +
                        aside.file.filename().string() + "|";
            }
            return text;
        });
        if (!answer) {
            GTEST_SKIP() << "no child process could run as a user whom file modes bind";
        }
        if (folderUnreadable) {
            EXPECT_THAT(*answer, HasSubstr("empty() threw: The labels kept for My Mailing Log in "));
            EXPECT_THAT(*answer, HasSubstr("storeInto() threw: The labels kept for My Mailing Log in "));
            EXPECT_THAT(*answer, HasSubstr("could not be listed"));
            EXPECT_THAT(*answer, HasSubstr("stored 0|"));
        }
        else {
            EXPECT_THAT(*answer, StartsWith("not empty|stored 1|set aside unreadable: Its file cannot be read: "));
            EXPECT_THAT(*answer, HasSubstr(" now " + hidden.filename().string() + ".corrupt-"));
            EXPECT_EQ(std::count(answer->begin(), answer->end(), '|'), 3) << *answer;
        }
    }
}

class PendingLabelRetryTest : public PendingLabelJournalTest {
protected:
    platform::ManualOneShotScheduler m_scheduler;
    test::RecordingPrompter m_prompter;
    platform::DeploymentConfig m_config;
    ErrorLog m_errorLog{m_paths, m_mainQueue, m_prompter, m_clock, m_config};
};

TEST_F(PendingLabelRetryTest, Construct_RowsKeptByAnEarlierRun_StoredAtOnce)
{
    m_journal.keep(bought("f00", 1'700'000'100));

    const PendingLabelRetry retry(m_log, m_errorLog, m_paths, m_mainQueue, m_scheduler);

    EXPECT_THAT(m_log.rows("", 10), SizeIs(1));
    EXPECT_TRUE(retry.journal().empty());
    EXPECT_EQ(m_scheduler.pending(), 0u);
}

TEST_F(PendingLabelRetryTest, Keep_LogBusy_RetriesOnTheMainQueueWaitingLongerEachTime)
{
    const ShipmentRecord record = bought("0a0b", 1'700'000'100);
    auto retry = std::make_unique<PendingLabelRetry>(m_log, m_errorLog, m_paths, m_mainQueue, m_scheduler);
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

// Rows the log refuses (here: undated) each get an entry naming their label, and the clerk one
// alert; the row beside them is stored, and nothing is retried or told again.
TEST_F(PendingLabelRetryTest, Construct_RowsTheLogRefuses_EachInTheErrorLogAndOneAlert)
{
    for (const std::string transactionID : {"u1", "u2"}) {
        ShipmentRecord undated = bought(transactionID, 0);
        undated.tracking = "9400" + transactionID;
        m_journal.keep(undated);
    }
    m_journal.keep(bought("600d", 1'700'000'100));

    PendingLabelRetry retry(m_log, m_errorLog, m_paths, m_mainQueue, m_scheduler);
    m_mainQueue.runAll();

    EXPECT_THAT(m_log.rows("", 10), SizeIs(1));
    EXPECT_TRUE(retry.journal().empty());
    ASSERT_THAT(m_errorLog.entries(), SizeIs(2));
    for (const APIErrorEntry& entry : m_errorLog.entries()) {
        EXPECT_EQ(entry.context, "My Mailing Log");
        EXPECT_THAT(entry.detail, StartsWith("A label kept for My Mailing Log could not be added: The mailing-log "
                                             "record has no date, so it was not saved."));
    }
    EXPECT_THAT(m_errorLog.entries()[0].detail + m_errorLog.entries()[1].detail,
                ::testing::AllOf(HasSubstr("Transaction u1, tracking number 9400u1"),
                                 HasSubstr("Transaction u2, tracking number 9400u2"), HasSubstr(".corrupt-")));
    ASSERT_THAT(m_prompter.alerts(), SizeIs(1));
    EXPECT_THAT(m_prompter.alerts().front().message,
                StartsWith("My Mailing Log: A label kept for My Mailing Log could not be added: "));
    EXPECT_EQ(m_scheduler.pending(), 0u);

    retry.keep(bought("600e", 1'700'000'200));
    m_scheduler.advance(PendingLabelRetry::firstDelay);
    m_mainQueue.runAll();
    EXPECT_THAT(m_log.rows("", 10), SizeIs(2));
    EXPECT_THAT(m_errorLog.entries(), SizeIs(2));
    EXPECT_THAT(m_prompter.alerts(), SizeIs(1));
}

// A folder that cannot be listed (here: not a folder at all) keeps the retry going, and the
// clerk is told once rather than at every attempt.
TEST_F(PendingLabelRetryTest, Construct_FolderCannotBeListed_ToldOnceAndRetried)
{
    writeText(m_journal.folder(), "not a folder");

    PendingLabelRetry retry(m_log, m_errorLog, m_paths, m_mainQueue, m_scheduler);
    m_mainQueue.runAll();
    ASSERT_EQ(m_scheduler.pending(), 1u);
    m_scheduler.advance(PendingLabelRetry::longestDelay);
    m_mainQueue.runAll();

    EXPECT_EQ(m_scheduler.pending(), 1u);
    ASSERT_THAT(m_errorLog.entries(), SizeIs(1));
    EXPECT_THAT(m_errorLog.entries().front().detail, HasSubstr("could not be listed"));
    EXPECT_THAT(m_prompter.alerts(), SizeIs(1));
}

} // namespace
} // namespace postwick::stores
