/*
 * Checks ErrorLog, which keeps error entries newest first, applies each report on the main queue,
 * and saves the list as JSON through a separate write queue. The fixture gives it two manual
 * executors, so each test decides when applying and writing happen, along with a recording
 * prompter to capture alerts, a fake clock, and a deployment config whose support contact appears
 * in alert titles. The tests cover capacity, once-per-run reports, alerts, undecodable files moved
 * aside, writes merged into one, callbacks run after a write, and the writes made when the log is
 * destroyed or its last-write function runs. One test uses the constructor without a write queue,
 * where the log writes on a thread of its own.
 */
#include "core/stores/ErrorLog.h"

#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/shipping/PurchaseIncomplete.h"
#include "core/shipping/ShippoError.h"
#include "core/text/Dates.h"
#include "support/RecordingPrompter.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

using ::testing::IsEmpty;
using ::testing::StartsWith;

class ErrorLogTest : public ::testing::Test {
protected:
    // The contact is set so that alert titles can be compared in full.
    ErrorLogTest() { m_config.supportContact = "Pat Doe: 555-0100"; }

    std::unique_ptr<ErrorLog> open()
    {
        return std::make_unique<ErrorLog>(m_paths, m_mainQueue, m_writeQueue, m_prompter, m_clock, m_config);
    }

    // Runs the main queue and the write queue until neither has work.
    void settle()
    {
        // Applying a report queues a write, and a finished write can queue a callback back on the
        // main queue. Both queues are run until one pass does nothing; runAll returns how many it
        // ran.
        while (m_mainQueue.runAll() + m_writeQueue.runAll() > 0) {
        }
    }

    // The ids in the file, newest first; none when there is no file.
    std::vector<std::string> idsOnDisk() const
    {
        std::vector<std::string> ids;
        if (std::filesystem::exists(file())) {
            for (const auto& entry : nlohmann::json::parse(fileText())) {
                ids.push_back(entry.at("id").get<std::string>());
            }
        }
        return ids;
    }

    std::filesystem::path file() const { return m_folder.path() / "Postwick" / "error_log.json"; }

    std::string fileText() const
    {
        std::ifstream in(file());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Entry i gets an id ending in i and the date 1000 + i, stored in index order, so entry 0
    // comes first in the file.
    void writeEntries(std::size_t count)
    {
        nlohmann::json entries = nlohmann::json::array();
        for (std::size_t i = 0; i < count; ++i) {
            char id[48]; // room for any size_t, though the ids use twelve digits
            // %012zu zero-pads i to twelve digits: 998 gives "000000000998".
            std::snprintf(id, sizeof id, "00000000-0000-4000-8000-%012zu", i);
            entries.push_back({{"id", id}, {"date", 1000.0 + double(i)}, {"context", "Old"}, {"detail", "d"}});
        }
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file()) << entries.dump();
    }

    test::TemporaryDirectory m_folder;
    platform::AppPaths m_paths{m_folder.path(), m_folder.path() / "tmp"};
    platform::ManualExecutor m_mainQueue;
    platform::ManualExecutor m_writeQueue;
    test::RecordingPrompter m_prompter;
    // Dates are saved as these reference seconds, as the 700,000,005 check below shows.
    platform::FakeClock m_clock{text::fromReferenceSeconds(700'000'000)};
    platform::DeploymentConfig m_config;
};

TEST_F(ErrorLogTest, Record_AppliesOnTheMainQueueNewestFirst_AndSavesPrivately)
{
    auto log = open();
    int notices = 0;
    log->addObserver([&] { ++notices; });
    log->record("Get Rates", PostwickError(1, "first"), false);
    // A report does nothing until the main queue runs it, and nothing reaches the disk until the
    // write queue runs.
    EXPECT_THAT(log->entries(), IsEmpty());
    EXPECT_FALSE(std::filesystem::exists(file()));
    // The second report gets a date 5 s later, and as the newest it sits at index 0.
    m_clock.advance(std::chrono::seconds(5));
    log->record("Get Rates", PostwickError(1, "first"), false);
    settle();

    ASSERT_EQ(log->entries().size(), 2U);
    EXPECT_EQ(notices, 2);
    EXPECT_EQ(log->entries()[0].date, m_clock.now());
    EXPECT_EQ(log->entries()[0].detail, "first");
    EXPECT_EQ(log->entries()[0].context, "Get Rates");
    // Identical reports still become separate entries with distinct ids.
    EXPECT_NE(log->entries()[0].id, log->entries()[1].id);
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    // Only the owner's read and write bits are set on the saved file.
    EXPECT_EQ(info.st_mode & 0777, 0600U);

    auto reread = open();
    ASSERT_EQ(reread->entries().size(), 2U);
    EXPECT_EQ(reread->entries()[0].id, log->entries()[0].id);
    EXPECT_EQ(reread->entries()[0].date, log->entries()[0].date);
    EXPECT_EQ(reread->entries()[1].id, log->entries()[1].id);
    const auto json = nlohmann::json::parse(fileText());
    // 700,000,000 + 5 s gives 700,000,005 in the newest entry's date.
    EXPECT_EQ(json[0]["date"], 700'000'005.0);
}

TEST_F(ErrorLogTest, Record_BeyondCapacity_DropsTheOldest)
{
    writeEntries(1200);
    auto log = open();
    // An oversized file is loaded as it is; nothing is trimmed before a new report.
    EXPECT_EQ(log->entries().size(), 1200U);
    log->record("Refund", PostwickError(1, "new"), false);
    settle();
    // The new entry plus the first 999 entries in the file make 1000. File index 998 is therefore
    // the last kept, and 999 to 1199 are dropped.
    ASSERT_EQ(log->entries().size(), 1000U);
    EXPECT_EQ(log->entries().front().detail, "new");
    EXPECT_EQ(log->entries().back().id, "00000000-0000-4000-8000-000000000998");
    EXPECT_EQ(nlohmann::json::parse(fileText()).size(), 1000U);
}

TEST_F(ErrorLogTest, RecordOnce_EachContextAndDescriptionOnceARun_NeverAnAlert)
{
    auto log = open();
    // Nine calls give three entries, because each context and description pair is kept once. The
    // same description under another context counts as a new pair.
    for (int i = 0; i < 3; ++i) {
        log->recordOnce("Address Book", PostwickError(1, "database disk image is malformed"));
        log->recordOnce("Address Book", PostwickError(1, "file is not a database"));
        log->recordOnce("Mailing Log", PostwickError(1, "file is not a database"));
    }
    m_mainQueue.runAll();
    ASSERT_EQ(log->entries().size(), 3U);
    EXPECT_EQ(log->entries()[0].context, "Mailing Log");
    EXPECT_EQ(log->entries()[1].detail, "file is not a database");
    EXPECT_EQ(log->entries()[2].detail, "database disk image is malformed");
    EXPECT_TRUE(m_prompter.alerts().empty());

    // Emptying the log does not make a known damage new again within the run.
    log->clear();
    log->recordOnce("Address Book", PostwickError(1, "file is not a database"));
    m_mainQueue.runAll();
    // Clearing the entries does not reset which pairs were already reported in this run.
    EXPECT_THAT(log->entries(), IsEmpty());
}

TEST_F(ErrorLogTest, Record_Popup_QueuesOneAlertPerReportExceptValidation)
{
    auto log = open();
    log->record("Buy & Print", PostwickError(2, "The label printer is paused."), true);
    log->record("Validate Address", shipping::ShippoError::validation("Street not found"), true);
    log->record("Print Label", PostwickError(1, "quiet"), false);
    log->record("Get Rates", PostwickError(2, "second"), true);
    // Alerts, like entries, wait for the main queue.
    EXPECT_THAT(m_prompter.alerts(), IsEmpty());
    m_mainQueue.runAll();

    // The quiet and the validation reports are still logged; they only raise no alert.
    EXPECT_EQ(log->entries().size(), 4U);
    const auto alerts = m_prompter.alerts();
    ASSERT_EQ(alerts.size(), 2U);
    EXPECT_EQ(alerts[0].style, platform::AlertStyle::Warning);
    EXPECT_EQ(alerts[0].title, "Bad API response, contact Pat Doe: 555-0100");
    // The message is the context, a colon, the detail, then a pointer to the log's window.
    EXPECT_EQ(alerts[0].message, "Buy & Print: The label printer is paused.\n\nFull history: Window \u25B8 Error Log");
    EXPECT_EQ(alerts[0].buttons, std::vector<std::string>{"OK"});
    EXPECT_THAT(alerts[1].message, StartsWith("Get Rates: second"));
}

TEST_F(ErrorLogTest, Record_PurchaseIncomplete_PopupFollowsTheOriginal)
{
    auto log = open();
    // Each report wraps another error, and the alert decision follows that wrapped error.
    const auto incomplete = [](auto original) {
        return shipping::PurchaseIncomplete("T1", "QUEUED", std::make_exception_ptr(original));
    };
    log->record("Buy & Print", incomplete(shipping::ShippoError::validation("Rate expired")), true);
    log->record("Buy & Print", incomplete(shipping::ShippoError::http(502, "gateway")), true);
    m_mainQueue.runAll();

    const auto alerts = m_prompter.alerts();
    ASSERT_EQ(alerts.size(), 1U);
    // The wrapped validation error raises no alert, while the HTTP 502 does, with its text as the
    // message.
    EXPECT_THAT(alerts[0].message, StartsWith("Buy & Print: Shippo HTTP 502: gateway"));
    // The older entry's detail is the wrapped error's own text.
    EXPECT_EQ(log->entries().back().detail, "Rate expired");
}

TEST_F(ErrorLogTest, Record_FromOtherThreads_AppliedInTheOrderMade)
{
    auto log = open();
    // Reports from another thread are queued in the order they were made.
    std::thread worker([&] {
        log->record("Master Log", PostwickError(1, "one"), true);
        log->record("Master Log", PostwickError(1, "two"), true);
    });
    worker.join();
    m_mainQueue.runAll();
    ASSERT_EQ(log->entries().size(), 2U);
    // Applied in order, so the later report ends up first in the newest-first list, while the
    // alerts keep the order made.
    EXPECT_EQ(log->entries()[0].detail, "two");
    EXPECT_EQ(log->entries()[1].detail, "one");
    ASSERT_EQ(m_prompter.alerts().size(), 2U);
    EXPECT_THAT(m_prompter.alerts()[0].message, StartsWith("Master Log: one"));
}

TEST_F(ErrorLogTest, Open_FileThatDoesNotDecode_IsMovedAsideBeforeTheNextSave)
{
    // The cases are: not JSON, an id of the wrong form, and an entry missing its date and detail.
    // Each one loads as an empty log.
    for (const std::string content : {"not json", R"([{"id": "x", "date": 1, "context": "c", "detail": "d"}])",
                                      R"([{"id": "00000000-0000-4000-8000-000000000001", "context": "c"}])"}) {
        // Each case starts from a clean folder, so exactly one set-aside file is found for it.
        std::filesystem::remove_all(m_folder / "Postwick");
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file()) << content;
        auto log = open();
        EXPECT_THAT(log->entries(), IsEmpty());
        log->record("Import CSV", PostwickError(1, "fresh"), false);
        settle();
        EXPECT_EQ(nlohmann::json::parse(fileText()).size(), 1U);
        std::vector<std::string> asideContents;
        for (const auto& item : std::filesystem::directory_iterator(file().parent_path())) {
            if (item.path().filename().string().starts_with("error_log.json.corrupt-")) {
                std::ifstream in(item.path());
                asideContents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            }
        }
        // The set-aside copy keeps the bad content byte for byte, and the new file holds only the
        // fresh entry.
        EXPECT_EQ(asideContents, std::vector<std::string>{content});
    }
}

TEST_F(ErrorLogTest, Clear_EmptiesTheLogAndTheFile)
{
    auto log = open();
    log->record("SCAN Form", PostwickError(1, "x"), false);
    settle();
    log->clear();
    // The entries empty at once; the file becomes "[]" only after the write queue runs.
    EXPECT_THAT(log->entries(), IsEmpty());
    settle();
    EXPECT_EQ(fileText(), "[]");
    log->record("SCAN Form", PostwickError(1, "after"), false);
    m_mainQueue.runAll();
    EXPECT_EQ(log->entries().size(), 1U);
}

TEST_F(ErrorLogTest, Record_DetailThatIsNotUtf8_IsStillSaved)
{
    auto log = open();
    log->record("Get Rates", PostwickError(1, "bad \xC3\x28 byte"), false);
    settle();
    auto reread = open();
    ASSERT_EQ(reread->entries().size(), 1U);
    // The byte that could not be encoded is replaced, and the text around it, including "(", is
    // kept.
    EXPECT_EQ(reread->entries()[0].detail, "bad \xEF\xBF\xBD( byte");
}

TEST_F(ErrorLogTest, Destroyed_BeforeQueuedReportRuns_QueuedWorkDoesNothing)
{
    auto log = open();
    log->record("x", PostwickError(1, "y"), true);
    // The report is still queued when the log goes; running it afterwards raises no alert.
    log.reset();
    m_mainQueue.runAll();
    EXPECT_THAT(m_prompter.alerts(), IsEmpty());
}

TEST_F(ErrorLogTest, Record_SeveralInOneTurn_OneWriteOffTheMainQueueNewestFirst)
{
    auto log = open();
    for (const char* detail : {"one", "two", "three"}) {
        log->record("Buy & Print", PostwickError(1, detail), false);
    }
    m_mainQueue.runAll();
    ASSERT_EQ(log->entries().size(), 3U);
    // The main queue applied them and wrote nothing itself: one write waits on the write queue.
    EXPECT_FALSE(std::filesystem::exists(file()));
    EXPECT_EQ(m_writeQueue.pending(), 1U);
    m_writeQueue.runAll();
    EXPECT_EQ(idsOnDisk(),
              (std::vector<std::string>{log->entries()[0].id, log->entries()[1].id, log->entries()[2].id}));
    EXPECT_EQ(log->entries()[0].detail, "three");
}

TEST_F(ErrorLogTest, Record_WhileAWriteWaits_TheWriteTakesTheNewestList)
{
    auto log = open();
    log->record("Get Rates", PostwickError(1, "first"), false);
    m_mainQueue.runAll();
    log->record("Get Rates", PostwickError(1, "second"), false);
    m_mainQueue.runAll();
    // The first write takes both.
    ASSERT_EQ(m_writeQueue.pending(), 2U);
    ASSERT_TRUE(m_writeQueue.runOne());
    ASSERT_EQ(log->entries().size(), 2U);
    EXPECT_EQ(idsOnDisk(), (std::vector<std::string>{log->entries()[0].id, log->entries()[1].id}));
}

TEST_F(ErrorLogTest, Record_OnWritten_RunsOnTheMainQueueOnlyOnceTheWriteIsDone)
{
    struct Case {
        const char* name;
        // The data folder's "Postwick" is a file: no write can succeed.
        bool writeFails;
    };
    for (const Case& c : {Case{"written", false}, Case{"write fails", true}}) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(m_folder / "Postwick");
        if (c.writeFails) {
            // A file named "Postwick" blocks the data folder from being created.
            std::ofstream(m_folder / "Postwick") << "not a folder";
        }
        auto log = open();
        log->record("Get Rates", PostwickError(1, "earlier"), false);
        int ran = 0;
        std::vector<std::string> onDiskWhenRun;
        // The callback must wait for a write that includes its entry, then run on the main queue.
        // It runs once even when the write fails, and then finds nothing on disk.
        log->record("Buy & Print", PostwickError(1, "said"), false, [&] {
            ++ran;
            onDiskWhenRun = idsOnDisk();
        });
        log->record("Get Rates", PostwickError(1, "later"), false);
        m_mainQueue.runAll();
        EXPECT_EQ(ran, 0);
        m_writeQueue.runAll();
        // Told on the main queue, not on the writer's thread.
        EXPECT_EQ(ran, 0);
        m_mainQueue.runAll();
        EXPECT_EQ(ran, 1);
        ASSERT_EQ(log->entries().size(), 3U);
        if (c.writeFails) {
            EXPECT_THAT(onDiskWhenRun, IsEmpty());
        }
        else {
            EXPECT_EQ(onDiskWhenRun,
                      (std::vector<std::string>{log->entries()[0].id, log->entries()[1].id, log->entries()[2].id}));
        }
        // Later passes do not run the callback a second time.
        settle();
        EXPECT_EQ(ran, 1);
    }
}

TEST_F(ErrorLogTest, Record_OnWrittenAfterAWriteHasTakenTheList_WaitsForTheNextWrite)
{
    auto log = open();
    log->record("Get Rates", PostwickError(1, "first"), false);
    m_mainQueue.runAll();
    bool ran = false;
    log->record("Buy & Print", PostwickError(1, "said"), false, [&] {
        ran = true;
        EXPECT_EQ(idsOnDisk().size(), 2U);
    });
    // The first write has been made before the entry was applied.
    m_writeQueue.runAll();
    m_mainQueue.runAll();
    EXPECT_FALSE(ran);
    EXPECT_EQ(idsOnDisk().size(), 1U);
    // The next write holds both entries, and only after it does the callback run.
    settle();
    EXPECT_TRUE(ran);
}

TEST_F(ErrorLogTest, Destroyed_BeforeItsEntriesAreWritten_TheFileHoldsThemInOrder)
{
    // How far the last report got before the log went.
    enum class Reached { Recorded, Applied, HandedOver };
    for (const Reached reached : {Reached::Recorded, Reached::Applied, Reached::HandedOver}) {
        SCOPED_TRACE(static_cast<int>(reached));
        std::filesystem::remove_all(m_folder / "Postwick");
        auto log = open();
        log->record("Get Rates", PostwickError(1, "written"), false);
        settle();
        bool told = false;
        log->record("Buy & Print", PostwickError(1, "last"), true, [&] { told = true; });
        switch (reached) {
        case Reached::Recorded:
            break;
        case Reached::Applied:
            // The report is applied; the write it asked for has not been handed over.
            ASSERT_TRUE(m_mainQueue.runOne());
            ASSERT_EQ(log->entries().size(), 2U);
            ASSERT_EQ(m_writeQueue.pending(), 0U);
            break;
        case Reached::HandedOver:
            m_mainQueue.runAll();
            ASSERT_EQ(m_writeQueue.pending(), 1U);
            break;
        }
        // Whatever stage the last report reached, destroying the log writes both entries newest
        // first.
        log.reset();
        auto reread = open();
        ASSERT_EQ(reread->entries().size(), 2U);
        EXPECT_EQ(reread->entries()[0].detail, "last");
        EXPECT_EQ(reread->entries()[1].detail, "written");
        settle();
        // A callback never runs after its log is gone, even once the queues are drained.
        EXPECT_FALSE(told);
    }
}

// A process ended without its teardown: the last write, made on the exit's own thread, puts on
// the disk every entry recorded, applied or not, newest first, and no write replaces it afterwards,
// nor the log's end.
TEST_F(ErrorLogTest, LastWrite_FromAnotherThread_WritesEveryEntryRecorded_AndNothingReplacesIt)
{
    const auto detailsOnDisk = [this] {
        std::vector<std::string> details;
        for (const auto& entry : nlohmann::json::parse(fileText())) {
            details.push_back(entry.at("detail").get<std::string>());
        }
        return details;
    };
    auto log = open();
    log->record("Get Rates", PostwickError(1, "written"), false);
    settle();
    log->record("Buy & Print", PostwickError(1, "applied"), false);
    m_mainQueue.runAll();
    ASSERT_EQ(m_writeQueue.pending(), 1U);
    log->record("Print Label", PostwickError(1, "recorded"), false);
    // The function can run on any thread. It writes every entry recorded so far, even the one not
    // yet applied on the main queue.
    const std::function<void()> last = log->lastWrite();
    std::thread(last).join();
    const std::vector<std::string> expected{"recorded", "applied", "written"};
    EXPECT_EQ(detailsOnDisk(), expected);

    // After the last write, later reports, queued writes and the log's own destruction leave the
    // file unchanged.
    log->record("Get Rates", PostwickError(1, "after the end"), false);
    settle();
    log.reset();
    EXPECT_EQ(detailsOnDisk(), expected);
    // Still safe to call once the log is gone.
    std::thread(last).join();
    EXPECT_EQ(detailsOnDisk(), expected);
}

TEST_F(ErrorLogTest, OwnWriter_WritesOffTheCallersThread_AndBeforeTheLogIsGone)
{
    // Without a write queue the log writes on its own thread. The loop runs the main queue for up
    // to 60 s until the callback has seen the file.
    auto log = std::make_unique<ErrorLog>(m_paths, m_mainQueue, m_prompter, m_clock, m_config);
    std::vector<std::string> onDiskWhenRun;
    log->record("Buy & Print", PostwickError(1, "said"), false, [&] { onDiskWhenRun = idsOnDisk(); });
    m_mainQueue.runAll();
    // Whenever the log's own thread has written, the main queue is told.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (onDiskWhenRun.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::yield();
        m_mainQueue.runAll();
    }
    EXPECT_EQ(onDiskWhenRun, std::vector<std::string>{log->entries()[0].id});
    log->record("Buy & Print", PostwickError(1, "last"), false);
    m_mainQueue.runAll();
    // Destroying the log writes the entry still unsaved, so both are on disk.
    log.reset();
    EXPECT_EQ(idsOnDisk().size(), 2U);
}

} // namespace
} // namespace postwick::stores
