/*
 * Exercises MasterLogModel against the fixture's application state, its settable clock and the
 * carrier control endpoints that seed, gate and fault the label list. The tests pin down when a
 * load starts by itself (tab choice, being shown, a key arriving) and that this happens at most
 * once, how busy, status, rows and button states move through a load, a failed load and a removed
 * key, the date-range reset, the actions on the selected row, and CSV export through the file
 * dialog. Where work is asynchronous, a test waits on the event loop with waitUntil or
 * QCoro::waitFor before it checks carrier request counts, the error log, alerts, the clipboard or
 * opened URLs.
 */
#include "gui/masterlog/MasterLogModel.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThreadPool>

#include "MasterLogFixture.h"
#include "core/logs/MasterLogText.h"
#include "gui/state/MainTab.h"

namespace postwick::gui::masterlog {
namespace {

using nlohmann::json;
using state::MainTab;
using testing::MasterLogFixture;
using namespace std::chrono_literals;

class MasterLogModelTest : public MasterLogFixture {
protected:
    // The base fixture's constructor has already set the clock to 15:00 local, so the range the
    // model takes at construction is computed from that instant.
    MasterLogModelTest() { model = std::make_unique<MasterLogModel>(*state); }
    // The model holds a reference to *state, so it is destroyed here, while that state still
    // exists.
    ~MasterLogModelTest() override { model.reset(); }

    std::unique_ptr<MasterLogModel> model;
};

// The model's initial range ends at the clock and begins 15 local days earlier.
TEST_F(MasterLogModelTest, Construct_RangeIsLastFifteenDaysFromTheClock)
{
    EXPECT_EQ(model->toDate(), clock.now());
    EXPECT_EQ(model->fromDate(), text::addLocalDays(clock.now(), -15));
    // 7 March minus 15 days crosses the 29-day February of 2024: back 6 days to 1 March, then 9
    // more, giving 21 February, still at 15:00.
    EXPECT_EQ(text::formatDate(model->fromDate(), "yyyy-MM-dd HH:mm"), "2024-02-21 15:00");
}

// Being shown loads nothing unless the Master Log tab is current. Choosing that tab starts the
// load synchronously, so busy is already true. The loadedOnce latch stops a second choice or a
// second onShown from loading again.
TEST_F(MasterLogModelTest, AutomaticLoad_FirstChoiceOfTheTabWithAKey_ExactlyOnce)
{
    useKey();
    // Shown at start while New Label is selected: nothing yet.
    model->onShown();
    EXPECT_FALSE(model->loadedOnce());
    state->setTab(MainTab::MailingLog);
    EXPECT_FALSE(model->loadedOnce());

    state->setTab(MainTab::MasterLog);
    EXPECT_TRUE(model->busy());
    EXPECT_TRUE(model->loadedOnce());
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(listLoads(), 1);

    state->setTab(MainTab::NewLabel);
    state->setTab(MainTab::MasterLog);
    model->onShown();
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(listLoads(), 1);
}

TEST_F(MasterLogModelTest, AutomaticLoad_ShownOnTheMasterLogTab_LoadsAtOnce)
{
    useKey();
    state->setTab(MainTab::MasterLog);
    model->onShown();
    EXPECT_TRUE(model->busy());
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(listLoads(), 1);
}

// Without a key, loading and export both stay off. A key that arrives enables loading, but it
// triggers no load while another tab is chosen.
TEST_F(MasterLogModelTest, NoKey_NoLoadButtonsOffUntilAKeyArrives)
{
    model->onShown();
    EXPECT_FALSE(model->keyPresent());
    EXPECT_FALSE(model->loadedOnce());
    EXPECT_FALSE(model->canLoad());
    EXPECT_FALSE(model->canExport());

    // A key saved while another tab is chosen: the buttons come on at the state's notice, nothing loads.
    keys.set(state::testing::TestToken, "Desk test");
    ASSERT_TRUE(waitUntil([&] { return model->keyPresent(); }));
    EXPECT_TRUE(model->canLoad());
    EXPECT_FALSE(model->loadedOnce());
    EXPECT_EQ(listLoads(), 0);
}

// When the tab was chosen before a key existed, the key's arrival performs the postponed first
// load. After that, losing and regaining the key does not reload.
TEST_F(MasterLogModelTest, AutomaticLoad_KeyReadAfterTheTabWasChosen_LoadsOnceThen)
{
    model->onShown();
    state->setTab(MainTab::MasterLog);
    EXPECT_FALSE(model->loadedOnce());

    keys.set(state::testing::TestToken, "Desk test");
    ASSERT_TRUE(waitUntil([&] { return model->keyPresent(); }));
    EXPECT_TRUE(model->loadedOnce());
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(listLoads(), 1);

    // A key that goes and comes back loads nothing more.
    keys.deleteKey("Desk test");
    ASSERT_TRUE(waitUntil([&] { return !model->keyPresent(); }));
    keys.set(state::testing::TestToken, "Desk test");
    ASSERT_TRUE(waitUntil([&] { return model->keyPresent(); }));
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(listLoads(), 1);
}

// Export follows the loaded rows, not the key, so it stays enabled after the key is removed, while
// loading turns off.
TEST_F(MasterLogModelTest, KeyRemovedAfterALoad_RowsStayLoadingOff)
{
    useKey();
    seedThree();
    model->onShown();
    loadAndWait(*model);
    ASSERT_EQ(model->entries().size(), 3u);

    keys.deleteKey("Desk test");
    ASSERT_TRUE(waitUntil([&] { return !model->keyPresent(); }));
    EXPECT_EQ(model->entries().size(), 3u);
    EXPECT_FALSE(model->canLoad());
    EXPECT_TRUE(model->canExport());
}

TEST_F(MasterLogModelTest, Load_WhileRunning_BusyWithNoRowsThenRowsNewestFirst)
{
    useKey();
    seedThree();
    // The gate holds matching GET requests until the release call, which lets the test see the
    // in-flight state: busy, status cleared and rows emptied.
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/transactions*"}});
    (void)model->load();
    EXPECT_TRUE(model->busy());
    EXPECT_TRUE(model->status().isEmpty());
    EXPECT_TRUE(model->entries().empty());
    carrierControl("POST", "/__control/release", json::object());
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    ASSERT_EQ(model->entries().size(), 3u);
    // Rows are newest first, so the 11:00 label leads.
    EXPECT_EQ(model->entries().front().id, "t-no-url");
    // The count includes the refunded label, but the postage does not: 2 × 8.19 = 16.38, not 3 ×
    // 8.19.
    EXPECT_EQ(model->summaryLine(), "3 shipments • $16.38 postage");
    EXPECT_FALSE(model->truncated());
}

TEST_F(MasterLogModelTest, Refresh_Answered500_RowsStayErrorShownAndLogged)
{
    useKey();
    seedThree();
    loadAndWait(*model);
    model->setSelection("t-full");
    // From here on, every GET on /transactions answers 500.
    carrierControl("POST", "/__control/faults", {{"method", "GET"}, {"path", "/transactions*"}, {"status", 500}});

    loadAndWait(*model);
    EXPECT_EQ(model->entries().size(), 3u);
    EXPECT_FALSE(model->status().isEmpty());
    EXPECT_TRUE(model->status().contains(QStringLiteral("500"))) << model->status().toStdString();
    ASSERT_EQ(errorEntries(), 1u);
    EXPECT_EQ(errorLog->entries().front().context, "Master Log");
    EXPECT_EQ(errorLog->entries().front().detail, model->status().toStdString());
    ASSERT_TRUE(waitUntil([&] { return !prompter.alerts().empty(); }));
    // rfind with position 0 only matches at the start, so this checks that the alert message
    // begins with the context prefix.
    EXPECT_EQ(prompter.alerts().back().message.rfind("Master Log: ", 0), 0u);
    // The selection outlives the failed load.
    ASSERT_NE(model->selectedEntry(), nullptr);
    EXPECT_EQ(model->selectedEntry()->id, "t-full");
}

TEST_F(MasterLogModelTest, Dates_ChangeAloneLoadsNothingLastFifteenDaysResetsAndLoads)
{
    useKey();
    // Setting either end of the range only stores it. Nothing is requested until a load is asked
    // for.
    model->setFromDate(today(-72h));
    model->setToDate(today(-48h));
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(listLoads(), 0);

    // Moving the clock to 16:00 shows that lastFifteenDays recomputes both ends from the current
    // time rather than restoring the range built at construction.
    clock.advance(1h);
    (void)model->lastFifteenDays();
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->toDate(), clock.now());
    EXPECT_EQ(model->fromDate(), text::addLocalDays(clock.now(), -15));
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    EXPECT_EQ(listLoads(), 1);
}

TEST_F(MasterLogModelTest, RowActions_EnabledByTheSelectedRow)
{
    useKey();
    seedThree();
    loadAndWait(*model);
    // Copy needs a non-empty tracking number, and Track needs a non-empty tracking URL whatever
    // the status is. A missing or unknown selection disables both.
    const struct {
        std::optional<std::string> selection;
        bool copy;
        bool track;
    } cases[] = {
        {std::nullopt, false, false},   {"no-such-row", false, false}, {"t-full", true, true},
        {"t-no-tracking", false, true}, {"t-no-url", true, false},
    };
    for (const auto& c : cases) {
        model->setSelection(c.selection);
        EXPECT_EQ(model->canCopyTracking(), c.copy) << c.selection.value_or("none");
        EXPECT_EQ(model->canTrackOnline(), c.track) << c.selection.value_or("none");
    }
}

TEST_F(MasterLogModelTest, CopyTracking_PutsTheNumberAndSaysSo)
{
    useKey();
    seedThree();
    loadAndWait(*model);
    model->setSelection("t-no-tracking");
    model->copyTracking();
    EXPECT_TRUE(desktop.clipboard.texts().isEmpty());
    EXPECT_TRUE(model->status().isEmpty());

    model->setSelection("t-full");
    model->copyTracking();
    EXPECT_EQ(desktop.clipboard.texts(), QStringList{QStringLiteral("9205590164917337534322")});
    EXPECT_EQ(model->status(), "Copied tracking 9205590164917337534322");
}

TEST_F(MasterLogModelTest, TrackOnline_OpensWebPagesOnlyStatusUnchanged)
{
    useKey();
    // Only the https tracking page may be opened. The file: URL is ignored without any status
    // message.
    seed(json::array(
        {label("t-web", today(9h)), label("t-file", today(10h), {{"tracking_url_provider", "file:///etc/passwd"}})}));
    loadAndWait(*model);
    model->setSelection("t-file");
    model->trackOnline();
    model->setSelection("t-web");
    model->trackOnline();
    EXPECT_EQ(
        desktop.urlOpener.opened(),
        QStringList{QStringLiteral("https://tools.usps.com/go/TrackConfirmAction?tLabels=9205590164917337534322")});
    EXPECT_TRUE(model->status().isEmpty());
}

TEST_F(MasterLogModelTest, ExportCSV_WritesTheBuildersBytesAndNamesTheFile)
{
    useKey();
    seedThree();
    loadAndWait(*model);
    const std::filesystem::path target = dir / "history.csv";
    desktop.fileDialogs.answer(QString::fromStdString(target.string()));
    QCoro::waitFor(model->exportCSV());

    ASSERT_EQ(desktop.fileDialogs.requests().size(), 1u);
    const auto& request = desktop.fileDialogs.requests().front();
    // The proposed name carries the clock's local date, 2024-03-07.
    EXPECT_EQ(request.proposedName, "Postwick Master Log 2024-03-07.csv");
    EXPECT_EQ(request.filters, QStringList{QStringLiteral("CSV (*.csv)")});
    EXPECT_EQ(request.defaultSuffix, "csv");
    EXPECT_TRUE(request.title.isEmpty());

    // Reading in binary compares the file byte for byte with the CSV builder's output for the same
    // rows.
    std::ifstream in(target, std::ios::binary);
    std::ostringstream written;
    written << in.rdbuf();
    EXPECT_EQ(written.str(), logs::masterLogCSV(model->entries()));
    EXPECT_EQ(model->status(), "Exported 3 rows to history.csv");
}

TEST_F(MasterLogModelTest, ExportCSV_CancelledOrUnwritable)
{
    useKey();
    seedThree();
    loadAndWait(*model);
    model->copyTracking(); // nothing selected: no status either
    desktop.fileDialogs.answer(std::nullopt);
    // A cancelled dialog writes nothing and sets no status.
    QCoro::waitFor(model->exportCSV());
    EXPECT_TRUE(model->status().isEmpty());

    // Below a regular file: no folder there, whoever runs the test.
    std::ofstream(dir / "plain") << "x";
    desktop.fileDialogs.answer(QString::fromStdString((dir / "plain" / "out.csv").string()));
    QCoro::waitFor(model->exportCSV());
    EXPECT_TRUE(model->status().startsWith(QStringLiteral("Export failed: "))) << model->status().toStdString();
    // The status must carry a reason after the fixed prefix, not the prefix alone.
    EXPECT_GT(model->status().size(), QStringLiteral("Export failed: ").size());
    ASSERT_EQ(errorEntries(), 1u);
    EXPECT_EQ(errorLog->entries().front().context, "Master Log Export");
    ASSERT_TRUE(waitUntil([&] { return !prompter.alerts().empty(); }));
}

TEST_F(MasterLogModelTest, Destroyed_WhileLoading_AnswerDropped)
{
    useKey();
    seedThree();
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/transactions*"}});
    (void)model->load();
    // The model is destroyed while its request is still held at the gate.
    model.reset();
    carrierControl("POST", "/__control/release", json::object());
    // Draining the thread pool and the event queue gives any late answer its chance to arrive. No
    // error entry means the answer was dropped rather than handled.
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(errorEntries(), 0u);
}

} // namespace
} // namespace postwick::gui::masterlog
