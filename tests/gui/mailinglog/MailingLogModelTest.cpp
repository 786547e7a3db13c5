/*
 * Drives MailingLogModel, the state behind the mailing-log screen, against a sandboxed carrier
 * API, the on-disk SQLite mailing log and recorded desktop services, checking after each command
 * the row's stored status, the one-line action status and the error log. Each test adds rows
 * through addSelected, which stamps each one later than the last and selects it, then runs the
 * command coroutine to completion with run(). Carrier behaviour is steered by posting to the API's
 * /__control endpoints (scenarios, faults, gates, seeded transactions) or by the scripted
 * transport's failNext. Store failures come from SQLite triggers that abort writes to the
 * shipments table.
 */
#include "gui/mailinglog/MailingLogModel.h"

#include <fstream>
#include <future>

#include <QCoro/QCoroTask>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QThreadPool>

#include "core/printing/LabelPrinter.h"
#include "core/stores/Database.h"
#include "support/ScriptedHttpTransport.h"
#include "support/SpooledJobs.h"
#include "support/gui/AppStateFixture.h"

namespace postwick::gui::mailinglog {
namespace {

using state::testing::AppStateFixture;
using state::testing::TestToken;
using stores::ShipmentRecord;
using ::testing::HasSubstr;

// Tail of every refund line except a plain success; the expected lines in Refund_Answers are built
// as a prefix plus this text.
const std::string kLater = " — USPS refunds take up to 14 days to approve.";

// Each test gets a fresh fixture, so rows, keys, carrier scenarios and error-log counts start over
// per test but add up across the cases of one test.
class MailingLogModelTest : public AppStateFixture {
protected:
    MailingLogModelTest()
        : m_control("127.0.0.1", sandbox.port("carrier-api"))
    {
        // The key refunds are sent with, stored under "Desk test"; Refund_Failures deletes it to
        // show a refund that never leaves the computer.
        keys.set(TestToken, "Desk test");
        // Built only after the key is stored.
        model = std::make_unique<MailingLogModel>(*state);
    }
    // Drops the model in the destructor body, so it is gone before every other member and before
    // the base fixture whose state it was built on.
    ~MailingLogModelTest() override { model.reset(); }

    // QCoro::waitFor spins an event loop until the task finishes, so the command's main-thread
    // continuations get to run before the checks.
    static void run(QCoro::Task<> task) { QCoro::waitFor(std::move(task)); }

    // Adds the record as the newest row, selects it and gives its id.
    std::int64_t addSelected(ShipmentRecord record)
    {
        // ++m_added makes each row one minute newer than the one before: the third call stamps now
        // + 3 min. The id is then read from front() of log->records(), which relies on the log
        // listing its newest row first.
        record.createdAt = clock.now() + std::chrono::minutes(++m_added);
        addRecords({record});
        const auto id = log->records().front().id;
        model->setSelection(id);
        return id;
    }

    // A row with a recipient and a tracking number; with the default empty transactionID the
    // carrier has nothing to look it up by.
    static ShipmentRecord labelled(std::string transactionID = {})
    {
        ShipmentRecord record;
        record.recipient = "Ann Buyer";
        record.tracking = "9400111";
        record.transactionID = std::move(transactionID);
        return record;
    }

    // A transaction the stand-in knows, for refunds and label look-ups.
    std::string seedTransaction(const nlohmann::json& fields = nlohmann::json::object())
    {
        nlohmann::json given = fields;
        // Every seeded transaction is marked as a test one; the control endpoint takes an array
        // and answers one object per element.
        given["test"] = true;
        const auto result =
            m_control.Post("/__control/transactions", nlohmann::json::array({given}).dump(), "application/json");
        // at() throws if the answer lacks the array or its object_id, which fails the test at this
        // call.
        return nlohmann::json::parse(result->body).at(0).at("object_id");
    }

    std::string documentUrl(const std::string& file) const
    {
        // Documents are served under /documents/ of the carrier API's origin; the label and
        // customs tests point rows at them.
        return sandbox.origin("carrier-api") + "/documents/" + file;
    }

    std::string statusOf(std::int64_t id) const
    {
        // Reads the stored rows with an empty search and a 1000-row limit, so the answer reflects
        // the database rather than the model's filtered list.
        for (const auto& row : log->rows("", 1000)) {
            if (row.id == id) {
                return row.status;
            }
        }
        // A row that is not among them reads as "(missing)", so a failed check prints a readable
        // value.
        return "(missing)";
    }

    // How many requests the control gate is holding back right now; 0 when the stats lack the
    // field.
    [[nodiscard]] int held()
    {
        const auto result = m_control.Get("/__control/stats");
        return nlohmann::json::parse(result->body).value("held", 0);
    }

    // Error-log entries under a context, and whether the last alert shown names it.
    std::size_t entries(const std::string& context)
    {
        (void)errorEntries();
        std::size_t count = 0;
        // Counts only entries whose context equals the argument exactly.
        for (const auto& entry : errorLog->entries()) {
            count += entry.context == context ? 1 : 0;
        }
        return count;
    }

    std::string actionStatus() const { return model->actionStatus().toStdString(); }

    // Reachable from the tests so that they can destroy it mid-command, as a closed screen would.
    std::unique_ptr<MailingLogModel> model;

private:
    httplib::Client m_control;
    int m_added = 0;
};

// All five cases share one fixture: each sets its scenario first, then seeds a fresh transaction
// and a new selected row, so one case's row never answers another's refund. The lower-case
// "success" must map to the same status and line as "SUCCESS".
TEST_F(MailingLogModelTest, Refund_Answers_SetTheRowAndTheLine)
{
    struct Case {
        const char* answer;
        const char* status;
        std::string line;
    };
    const std::vector<Case> cases{
        {"SUCCESS", "REFUNDED", "Refunded."},
        {"success", "REFUNDED", "Refunded."},
        {"ERROR", "REFUND_ERROR", "Refund error" + kLater},
        {"QUEUED", "REFUND_PENDING", "Refund queued" + kLater},
        {"absent", "REFUND_PENDING", "Refund requested" + kLater},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        // Set before the refund so the carrier answers it with this case's result.
        carrierControl("POST", "/__control/scenario", {{"refund", c.answer}});
        const auto id = addSelected(labelled(seedTransaction()));
        run(model->refund());
        EXPECT_EQ(statusOf(id), c.status);
        EXPECT_EQ(actionStatus(), c.line);
    }
    // No answer is an error worth logging.
    EXPECT_EQ(entries("Refund"), 0U);
}

// A carrier failure puts the row in REFUND_ERROR, logs it and raises one alert. With no key the
// row keeps its earlier status and only the log and status line show the failure.
TEST_F(MailingLogModelTest, Refund_Failures_ErrorWhenItMayHaveReachedTheCarrier_ElseTheOldStatus)
{
    // An answer that is a failure: the carrier may have acted.
    carrierControl("POST", "/__control/faults", {{"method", "POST"}, {"path", "/refunds*"}, {"status", 500}});
    const auto failed = addSelected(labelled(seedTransaction()));
    run(model->refund());
    EXPECT_EQ(statusOf(failed), "REFUND_ERROR");
    EXPECT_EQ(entries("Refund"), 1U);
    EXPECT_EQ(prompter.alerts().size(), 1U);

    // No key to send it with: nothing left this computer, the row is as before.
    ShipmentRecord delivered = labelled("tx-local");
    delivered.status = "DELIVERED";
    const auto untouched = addSelected(delivered);
    // The key is removed after the row is selected, so only the refund itself finds it missing.
    keys.deleteKey("Desk test");
    run(model->refund());
    EXPECT_EQ(statusOf(untouched), "DELIVERED");
    EXPECT_FALSE(actionStatus().empty());
    // The count is cumulative: 2 means the missing-key case logged its own entry.
    EXPECT_EQ(entries("Refund"), 2U);
}

// failNext fails the next POST /refunds/ either after its bytes were sent or before. reached is
// how many of those requests the carrier saw, which matches whether the row may be left looking
// untouched.
TEST_F(MailingLogModelTest, Refund_ConnectionLost_ErrorOnceSent_ElseTheOldStatus)
{
    using Failure = test::ScriptedHttpTransport::Failure;
    struct Case {
        const char* name;
        Failure failure;
        const char* status;
        int reached;
    };
    const std::vector<Case> cases{
        // The carrier may have refunded it: the row must not look untouched.
        {"dropped after sending", Failure::AfterSending, "REFUND_ERROR", 1},
        {"refused before sending", Failure::BeforeSending, "DELIVERED", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShipmentRecord record = labelled(seedTransaction());
        record.status = "DELIVERED";
        const auto id = addSelected(record);
        // carrierCount grows over the whole test, so each case compares against the count taken
        // before its own refund.
        const int before = carrierCount("POST /refunds/");
        carrierTransport.failNext("POST", "/refunds/", c.failure);
        run(model->refund());
        EXPECT_EQ(statusOf(id), c.status);
        EXPECT_EQ(carrierCount("POST /refunds/") - before, c.reached);
    }
    // Checked once, after the loop; both cases end on this line and both are logged.
    EXPECT_EQ(actionStatus(), "Couldn't connect to server");
    EXPECT_EQ(entries("Refund"), 2U);
}

TEST_F(MailingLogModelTest, Refund_NothingSelectedOrPendingNotWritten_AsksNothing)
{
    const auto id = addSelected(labelled(seedTransaction()));
    // With no selection the refund action still reports enabled, yet the command changes nothing
    // and leaves the line empty.
    model->setSelection(std::nullopt);
    EXPECT_TRUE(model->actions().refund);
    run(model->refund());
    EXPECT_EQ(statusOf(id), "PRINTED");
    EXPECT_EQ(actionStatus(), "");

    model->setSelection(id);
    // The trigger aborts every UPDATE of shipments with "disk full". The carrier count of 0 shows
    // the model writes the pending state before sending and stops when that write fails.
    stores::Database(paths.dataFile("mailing_log.sqlite"))
        .exec("CREATE TRIGGER refuse BEFORE UPDATE ON shipments BEGIN SELECT RAISE(ABORT, 'disk full'); END;");
    run(model->refund());
    EXPECT_EQ(actionStatus(), "Could not update the mailing log: disk full");
    EXPECT_EQ(entries("Refund"), 1U);
    EXPECT_EQ(carrierCount("POST /refunds/"), 0);
}

// A refund whose screen is destroyed while the carrier holds the request still writes the
// carrier's answer to the log.
TEST_F(MailingLogModelTest, Refund_ScreenGoneWhileHeld_StillRecordsTheAnswer)
{
    carrierControl("POST", "/__control/scenario", {{"refund", "SUCCESS"}});
    const auto id = addSelected(labelled(seedTransaction()));
    // Gate POST /refunds* so the request waits at the carrier until released.
    carrierControl("POST", "/__control/gate", {{"method", "POST"}, {"path", "/refunds*"}});
    auto task = model->refund();
    // Waiting for held() == 1 makes sure the request reached the carrier before the model is
    // destroyed.
    ASSERT_TRUE(waitUntil([&] { return held() == 1; }));
    // The task is kept alive after the model is gone; finishing it must not need the model.
    model.reset();
    carrierControl("POST", "/__control/release", nlohmann::json::object());
    QCoro::waitFor(std::move(task));
    EXPECT_EQ(statusOf(id), "REFUNDED");
}

// Only the exact upper-case "DELIVERED" changes the row; other answers are shown in the status
// line only. The answer "null" shows as UNKNOWN.
TEST_F(MailingLogModelTest, CheckStatus_Answers)
{
    struct Case {
        const char* carrier;
        const char* tracking;
        nlohmann::json answer;
        std::string line;
        const char* status;
    };
    const std::vector<Case> cases{
        {"USPS", "9400001", "DELIVERED", "DELIVERED: ", "DELIVERED"},
        {"USPS", "9400002", "delivered", "delivered: ", "PRINTED"},
        {"USPS", "9400003", "null", "UNKNOWN: ", "PRINTED"},
        {"my FedEx account", "7700004", "DELIVERED", "DELIVERED: ", "DELIVERED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tracking);
        // The scenario maps this case's tracking number to the carrier's answer.
        carrierControl("POST", "/__control/scenario", {{"trackStatuses", {{c.tracking, c.answer}}}});
        ShipmentRecord record = labelled();
        record.carrier = c.carrier;
        record.tracking = c.tracking;
        const auto id = addSelected(record);
        run(model->checkStatus());
        EXPECT_THAT(actionStatus(), ::testing::StartsWith(c.line));
        EXPECT_EQ(statusOf(id), c.status);
    }
    // The fourth case's free-form carrier name is still sent under the lower-case carrier path
    // counted here, and the first USPS case under its own.
    EXPECT_EQ(carrierCount("GET /tracks/fedex/7700004"), 1);
    EXPECT_EQ(carrierCount("GET /tracks/usps/9400001"), 1);
}

// However many screens are open, one return to the log tab reads the pending refund's transaction
// exactly once, and closing either screen does not stop that read.
TEST_F(MailingLogModelTest, TabChangeToTheLog_EveryScreenBringsRefundsUpToDate)
{
    ShipmentRecord pending = labelled(seedTransaction());
    pending.status = "REFUND_PENDING";
    addSelected(pending);
    // The read the refresh makes: the transaction of the pending row, seeded through
    // seedTransaction.
    const std::string read = "GET /transactions/" + pending.transactionID;
    auto window = std::make_unique<MailingLogModel>(*state);
    // Cumulative over the three rounds, since carrierCount never resets within a test.
    int expected = 0;
    const auto showTheLog = [&](const char* screens, int requests) {
        SCOPED_TRACE(screens);
        // Past the throttle before every tab change, so that it hides no run another tab would start.
        for (const auto tab : {state::MainTab::MasterLog, state::MainTab::MailingLog}) {
            clock.advance(std::chrono::minutes(2));
            // Leaving for MasterLog and coming back to MailingLog is the change that starts a
            // refresh.
            state->setTab(tab);
        }
        // Every read the changes started has reached the stand-in.
        QThreadPool::globalInstance()->waitForDone();
        expected += requests;
        EXPECT_EQ(carrierCount(read), expected);
    };
    // Round 1: two screens, one read; round 2: only the fixture's model; round 3: only a newly
    // made window after the model is gone.
    showTheLog("tab page and window", 1);
    window.reset();
    showTheLog("tab page alone", 1);
    model.reset();
    window = std::make_unique<MailingLogModel>(*state);
    showTheLog("window alone", 1);
}

// The selection is kept by id, so a search that hides the row keeps the id while selectedRecord()
// is empty and reprint is off.
TEST_F(MailingLogModelTest, Selection_SurvivesASearchThatHidesIt)
{
    ShipmentRecord other = labelled();
    other.recipient = "Cy Other";
    addSelected(other);
    const auto id = addSelected(labelled());
    model->setSearch("Cy");
    run(model->submitSearch());
    // The search answers from a worker, so the table is awaited rather than read at once.
    ASSERT_TRUE(waitUntil([&] { return log->records().size() == 1; }));
    EXPECT_EQ(model->selection(), id);
    EXPECT_FALSE(model->selectedRecord());
    EXPECT_FALSE(model->actions().reprint);

    // Emptying the field alone, without submitSearch, brings back the full list with the same row
    // selected.
    model->setSearch("");
    ASSERT_TRUE(waitUntil([&] { return log->records().size() == 2; }));
    EXPECT_EQ(model->selectedRecord()->id, id);
}

// A search that cannot start yet publishes nothing and leaves the two rows shown, then applies
// once its worker runs.
TEST_F(MailingLogModelTest, Search_WhileItsWorkerIsHeld_LeavesTheTableAsItWas)
{
    ShipmentRecord other = labelled();
    other.recipient = "Cy Other";
    addSelected(other);
    addSelected(labelled());

    // The pool's one worker busy until released: the search waits in its queue.
    struct HeldPool {
        // HeldPool pins the global pool to one thread and fills it with a task blocked on a
        // promise. The constructor waits for started, so the worker is known busy before the
        // search is queued.
        QThreadPool& pool = *QThreadPool::globalInstance();
        const int threads = pool.maxThreadCount();
        std::promise<void> started;
        std::promise<void> release;
        bool released = false;
        HeldPool()
        {
            pool.setMaxThreadCount(1);
            // The shared future is copied into the task, so the wait does not depend on the
            // promise's own future object.
            pool.start([this, gate = release.get_future().share()] {
                started.set_value();
                gate.wait();
            });
            started.get_future().wait();
        }
        // Runs once however often it is called; it opens the gate and restores the saved thread
        // count.
        void letGo()
        {
            if (!released) {
                released = true;
                release.set_value();
                pool.setMaxThreadCount(threads);
            }
        }
        // Also run on destruction, so a failed assertion does not leave the pool blocked for later
        // tests.
        ~HeldPool() { letGo(); }
        HeldPool(const HeldPool&) = delete;
        HeldPool& operator=(const HeldPool&) = delete;
    };
    HeldPool held;
    int published = 0;
    QObject::connect(model.get(), &MailingLogModel::recordsChanged, [&] { ++published; });
    model->setSearch("Cy");
    auto search = model->submitSearch();
    // Fifty event-loop turns would deliver a queued recordsChanged if one had been sent.
    for (int round = 0; round < 50; ++round) {
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(published, 0);
    EXPECT_EQ(model->records().size(), 2U);

    held.letGo();
    QCoro::waitFor(std::move(search));
    EXPECT_TRUE(waitUntil([&] { return model->records().size() == 1; }));
}

// A search whose answer comes back after a status write is discarded, so the write is not
// overwritten by stale rows.
TEST_F(MailingLogModelTest, Search_AnsweredAfterAStatusWrite_IsDropped)
{
    ShipmentRecord other = labelled();
    other.recipient = "Cy Other";
    addSelected(other);
    const auto id = addSelected(labelled());
    model->setSearch("Cy");
    auto search = model->submitSearch();
    // The write comes before the search's answer is back on the main thread.
    log->updateStatus(id, "DELIVERED");
    QCoro::waitFor(std::move(search));
    // Both the stored row and the model's newest row must read DELIVERED, and the list stays at
    // two rows rather than the one the search would show.
    ASSERT_TRUE(waitUntil([&] { return statusOf(id) == "DELIVERED" && log->records().front().status == "DELIVERED"; }));
    EXPECT_EQ(log->records().size(), 2U);
}

TEST_F(MailingLogModelTest, Search_AnsweredAfterTheFieldWasEmptied_IsDropped)
{
    ShipmentRecord other = labelled();
    other.recipient = "Cy Other";
    addSelected(other);
    addSelected(labelled());
    model->setSearch("Cy");
    auto search = model->submitSearch();
    // Emptying the field before the answer arrives drops that answer.
    model->setSearch("");
    QCoro::waitFor(std::move(search));
    // Gives any late publish a turn to happen before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(log->records().size(), 2U);
}

// Two models over one state share the rows, but search text, selection and status line belong to
// each model alone.
TEST_F(MailingLogModelTest, TwoScreens_ShareRowsButNotSearchSelectionOrStatus)
{
    MailingLogModel window(*state);
    const auto id = addSelected(labelled());
    model->setSearch("Ann");
    // Writes a status line on the fixture's model only; the window's line must stay empty.
    model->copyTracking();
    EXPECT_EQ(window.search(), "");
    EXPECT_EQ(window.selection(), std::nullopt);
    EXPECT_EQ(window.actionStatus(), "");

    // A store write reaches both models through the shared log.
    log->updateStatus(id, "DELIVERED");
    ASSERT_TRUE(waitUntil([&] { return window.records().front().status == "DELIVERED"; }));
    EXPECT_EQ(model->records().front().status, "DELIVERED");
    EXPECT_EQ(window.dates().size(), 1);
}

// The process id makes the ZPL unique, so the spooled job found is this run's even when other runs
// use the same queue folder.
TEST_F(MailingLogModelTest, Reprint_StoredBytes)
{
    // Stored ZPL goes to the Zebra queue as the label printer prepares it.
    settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    ShipmentRecord zpl = labelled();
    zpl.zpl = "^XA^FO50,50^FDREPRINT " + std::to_string(::getpid()) + "^FS^XZ";
    addSelected(zpl);
    run(model->reprint());
    EXPECT_EQ(actionStatus(), "Label sent to Zebra_ZD420.");
    // The spooled bytes must equal what LabelPrinter::preparedZPL makes of the stored ZPL, not the
    // raw stored text.
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*zpl.zpl, true)));

    // Stored PDF: the print dialog, printed or cancelled.
    ShipmentRecord pdf = labelled();
    // Stored bytes starting with "%PDF" go to the PDF printer instead of the label queue.
    pdf.zpl = "%PDF-1.4 label";
    addSelected(pdf);
    run(model->reprint());
    EXPECT_EQ(actionStatus(), "Label sent to the printer.");
    // Applies to the next print only; the first print already completed.
    desktop.pdfPrinter.answerWith(PrintOutcome::NotPrinted);
    run(model->reprint());
    EXPECT_EQ(actionStatus(), "Print dialog cancelled.");
    // The cancelled print still reached the PDF printer, so both attempts are recorded.
    ASSERT_EQ(desktop.pdfPrinter.jobs().size(), 2U);
    EXPECT_EQ(desktop.pdfPrinter.jobs()[0].pdf.toStdString(), *pdf.zpl);
    // Neither a success nor a cancelled dialog is an error.
    EXPECT_EQ(entries("Reprint"), 0U);
}

TEST_F(MailingLogModelTest, Reprint_WithoutStoredBytes)
{
    desktop.pdfPrinter.answerWith(PrintOutcome::Completed);
    // An imported row: no label, no URL, a piece number the carrier does not know.
    addSelected(labelled("PIECE-0001"));
    run(model->reprint());
    EXPECT_EQ(actionStatus(), "Bad label URL");
    EXPECT_EQ(entries("Reprint"), 1U);
    EXPECT_EQ(prompter.alerts().size(), 1U);

    // A label bought but never stored: printed from the transaction's label URL.
    addSelected(labelled(seedTransaction({{"label_url", documentUrl("lost.pdf")}})));
    run(model->reprint());
    EXPECT_EQ(actionStatus(), "Label sent to the printer.");
    // One job only: the failed first reprint printed nothing.
    ASSERT_EQ(desktop.pdfPrinter.jobs().size(), 1U);
    EXPECT_THAT(desktop.pdfPrinter.jobs()[0].pdf.toStdString(), ::testing::StartsWith("%PDF"));

    // A label the carrier no longer has.
    ShipmentRecord gone = labelled();
    // A label URL the carrier answers with 404: the code is shown and a second Reprint entry is
    // logged.
    gone.labelURL = documentUrl("gone.unknown");
    addSelected(gone);
    run(model->reprint());
    EXPECT_THAT(actionStatus(), HasSubstr("404"));
    EXPECT_EQ(entries("Reprint"), 2U);
}

TEST_F(MailingLogModelTest, CustomsDocs)
{
    ShipmentRecord abroad = labelled();
    // Only international rows print customs documents; the domestic case below checks the other
    // side.
    abroad.isIntl = true;

    // Stored: printed at once.
    ShipmentRecord stored = abroad;
    stored.customsPDF = "%PDF-1.4 invoice";
    addSelected(stored);
    run(model->reprintCustoms());
    EXPECT_EQ(actionStatus(), "Customs docs sent to the printer.");

    // Stored empty: downloaded, kept, then printed.
    ShipmentRecord empty = abroad;
    // An empty stored document counts as none, so it is downloaded from the URL, stored on the row
    // and printed.
    empty.customsPDF = "";
    empty.customsDocURL = documentUrl("invoice.pdf");
    const auto emptyId = addSelected(empty);
    run(model->reprintCustoms());
    EXPECT_EQ(actionStatus(), "Customs docs sent to the printer.");
    ASSERT_TRUE(log->customsPDF(emptyId));
    EXPECT_THAT(*log->customsPDF(emptyId), ::testing::StartsWith("%PDF"));
    EXPECT_EQ(desktop.pdfPrinter.jobs().size(), 2U);

    // An error page instead of the document: neither kept nor printed.
    carrierControl(
        "POST", "/__control/faults",
        {{"method", "GET"}, {"path", "/documents/*"}, {"status", 200}, {"body", "<html>busy</html>"}, {"times", 1}});
    ShipmentRecord html = abroad;
    html.customsDocURL = documentUrl("busy.pdf");
    const auto htmlId = addSelected(html);
    run(model->reprintCustoms());
    EXPECT_EQ(actionStatus(), "Customs docs download failed: not a PDF document.");
    EXPECT_FALSE(log->customsPDF(htmlId));
    EXPECT_EQ(entries("Customs Docs Reprint"), 1U);
    EXPECT_EQ(desktop.pdfPrinter.jobs().size(), 2U);

    // Domestic: nothing, even with a stored document and one the stand-in would serve.
    ShipmentRecord domestic = labelled();
    domestic.customsPDF = "%PDF-1.4 invoice";
    domestic.customsDocURL = documentUrl("invoice.pdf");
    addSelected(domestic);
    run(model->reprintCustoms());
    // A domestic row prints nothing and leaves the previous case's line as it was.
    EXPECT_EQ(actionStatus(), "Customs docs download failed: not a PDF document.");
    EXPECT_EQ(desktop.pdfPrinter.jobs().size(), 2U);
}

TEST_F(MailingLogModelTest, ExportThenImport_ThroughTheChoosers)
{
    ShipmentRecord odd = labelled();
    // A tab and a newline inside fields; after export and import each reads as a single space.
    odd.recipient = "Ann\tLee";
    odd.descriptionText = "two\nlines";
    addSelected(odd);
    const auto file = dir / "out" / "log.tsv";
    std::filesystem::create_directories(file.parent_path());
    // Queues the path the next file chooser returns.
    desktop.fileDialogs.answer(QString::fromStdString(file.string()));
    run(model->exportCSV());
    EXPECT_EQ(actionStatus(), "Exported to log.tsv.");
    const auto& save = desktop.fileDialogs.requests().back();
    EXPECT_EQ(save.title, "Export Mail Log");
    EXPECT_EQ(save.proposedName, "Mail Log Export.csv");
    // The save chooser is given no file-type filters.
    EXPECT_TRUE(save.filters.isEmpty());

    desktop.fileDialogs.answer(QString::fromStdString(file.string()));
    run(model->importCSV());
    // Importing the exported file adds a copy of the row instead of replacing it.
    EXPECT_EQ(actionStatus(), "Imported 1 shipments from log.tsv.");
    const auto& open = desktop.fileDialogs.requests().back();
    EXPECT_EQ(open.title, "Import Endicia Mail Log");
    EXPECT_EQ(open.filters, QStringList({"Mail log (*.csv *.tsv *.tab *.txt)", "All files (*)"}));
    ASSERT_TRUE(waitUntil([&] { return log->records().size() == 2; }));
    const auto imported = log->rows("", 1000);
    const auto back = std::find_if(imported.begin(), imported.end(),
                                   [](const auto& r) { return r.carrier == "USPS" && r.status.empty(); });
    ASSERT_NE(back, imported.end());
    EXPECT_EQ(back->recipient, "Ann Lee");
    EXPECT_EQ(back->descriptionText, "two lines");
    EXPECT_EQ(back->tracking, "9400111");

    // A file that is not text, and a cancelled chooser.
    const auto binary = dir / "out" / "image.txt";
    // Bytes that are not UTF-8 text, behind a .txt name.
    std::ofstream(binary, std::ios::binary) << std::string("\xFF\xFE\x00\x01", 4);
    desktop.fileDialogs.answer(QString::fromStdString(binary.string()));
    run(model->importCSV());
    EXPECT_EQ(actionStatus(), "Import failed: The file image.txt isn't UTF-8 text.");
    EXPECT_EQ(entries("Import CSV"), 1U);
    // Import failures go to the status line and the error log, with no alert.
    EXPECT_TRUE(prompter.alerts().empty());
    // No answer is queued, so the chooser returns nothing and the previous failure line stays.
    run(model->importCSV());
    EXPECT_EQ(actionStatus(), "Import failed: The file image.txt isn't UTF-8 text.");
}

TEST_F(MailingLogModelTest, Export_WriteFails_SaysSoAndLogsIt)
{
    addSelected(labelled());
    // A folder that cannot exist, even for root: its parent is a file.
    const auto notAFolder = dir / "plain";
    std::ofstream(notAFolder) << "x";
    desktop.fileDialogs.answer(QString::fromStdString((notAFolder / "log.tsv").string()));
    run(model->exportCSV());
    // The message holds the parent folder and the system's error text.
    EXPECT_EQ(actionStatus(), "Export failed: Could not create a file in " + notAFolder.string() + ": Not a directory");
    EXPECT_EQ(entries("Export CSV"), 1U);
    EXPECT_TRUE(prompter.alerts().empty());
}

// Two lines in the import layout; the trigger refuses the insert whose recipient is the second
// line's, so one line is stored and one refused.
TEST_F(MailingLogModelTest, Import_RefusedLines_AreCountedAndLogged)
{
    const auto file = dir / "refused.csv";
    std::ofstream(file) << "X\tStamp\t\tT1\tAnn\t\t1\t\t\t\t\t9401\nX\tStamp\t\tT2\tBo\t\t1\t\t\t\t\t9402\n";
    stores::Database(paths.dataFile("mailing_log.sqlite"))
        .exec("CREATE TRIGGER refuse BEFORE INSERT ON shipments WHEN NEW.recipient = 'Bo' "
              "BEGIN SELECT RAISE(ABORT, 'constraint'); END;");
    desktop.fileDialogs.answer(QString::fromStdString(file.string()));
    run(model->importCSV());
    EXPECT_EQ(actionStatus(), "Imported 1 shipments from refused.csv. 1 lines could not be stored — see Error Log.");
    ASSERT_EQ(entries("Import CSV"), 1U);
    // The one log entry names the refused line by number and carries SQLite's message.
    EXPECT_THAT(errorLog->entries().front().detail, HasSubstr("line 2 (constraint)"));
}

TEST_F(MailingLogModelTest, TrackOnlineAndCopyTracking)
{
    struct Case {
        const char* url;
        bool opened;
    };
    // Only the https tracking page is opened; file, javascript and empty URLs are ignored.
    for (const Case& c : {Case{"https://tools.usps.com/go/TrackConfirmAction?tLabels=9400111", true},
                          Case{"file:///etc/passwd", false}, Case{"javascript:alert(1)", false}, Case{"", false}}) {
        SCOPED_TRACE(c.url);
        ShipmentRecord record = labelled();
        record.trackingURL = c.url;
        addSelected(record);
        const auto before = desktop.urlOpener.opened().size();
        model->trackOnline();
        EXPECT_EQ(desktop.urlOpener.opened().size(), before + (c.opened ? 1 : 0));
    }
    // Checked after the loop: opening a page or refusing one leaves the status line empty.
    EXPECT_EQ(actionStatus(), "");
    model->copyTracking();
    EXPECT_EQ(desktop.clipboard.texts().back(), "9400111");
    EXPECT_EQ(actionStatus(), "Copied tracking 9400111");
}

} // namespace
} // namespace postwick::gui::mailinglog
