// Buy & Print and the paperwork sheet's invoice over the carrier-API stand-in, the tests'
// own cupsd, real mailing-log and error-log files, and a scripted PDF print dialog.
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include "SignedInFixture.h"
#include "core/label/HandedOverPurchase.h"
#include "core/label/Purchase.h"
#include "core/label/PurchaseSnapshot.h"
#include "core/label/RequestedPurchase.h"
#include "core/platform/ManualExecutor.h"
#include "core/printing/LabelPrinter.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/Database.h"
#include "core/stores/DeskNotices.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/text/Case.h"
#include "gui/common/ElidedLabel.h"
#include "gui/mailinglog/MailingLogModel.h"
#include "gui/mailinglog/MailingLogView.h"
#include "gui/newlabel/NewLabelView.h"
#include "gui/state/AppState.h"
#include "gui/state/LabelRecovery.h"
#include "support/FileLayer.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/SmallDisk.h"
#include "support/SpooledJobs.h"
#include "support/gui/LoopProbe.h"
#include "support/gui/PrintDialogClerk.h"

namespace postwick::gui::newlabel {
namespace {

namespace fs = std::filesystem;
using state::testing::LiveToken;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::StartsWith;

const std::string zebraQueue = "Zebra_ZD420";
const std::string documentQueue = "Office_Laser";
const std::string documentQueueFolder = "office";
// Names the data home of the purchase that the crash test kills.
constexpr const char* killedChildData = "POSTWICK_KILLED_CHILD_DATA";
const std::string unprintedHead = "The label for Ann Lee was bought but not printed: ";
const std::string recordedTail = " — the label is recorded in My Mailing Log; reprint or refund it there.";

} // namespace

class BuyAndPrintTest : public SignedInNewLabelTest {
protected:
    explicit BuyAndPrintTest(printing::SpoolerTimeLimits limits = {},
                             const std::optional<std::filesystem::path>& dataHome = std::nullopt,
                             state::testing::PdfPrinting pdfPrinting = state::testing::PdfPrinting::Scripted)
        : SignedInNewLabelTest(limits, dataHome, pdfPrinting)
    {
        model->setZebraQueue(zebraQueue);
        model->setDocumentQueue(documentQueue);
    }

    // Rates for the form as it stands; the cheapest of the class is selected.
    void rate(bool intlConfirmed = false)
    {
        run(model->fetchRates(intlConfirmed));
        ASSERT_TRUE(model->selectedRateID()) << (model->banner() ? model->banner()->text : "");
    }

    void domesticRated()
    {
        completeForm();
        model->setDescriptionText("Coins");
        model->setReference("INV-1");
        rate();
    }

    void abroadRated(Carrier carrier)
    {
        fillAbroad(*model, carrier);
        rate(true);
    }

    [[nodiscard]] shipping::ShippoRate selected() const
    {
        return *std::find_if(model->rates().begin(), model->rates().end(),
                             [&](const auto& r) { return r.objectId == *model->selectedRateID(); });
    }

    [[nodiscard]] std::vector<stores::ShipmentRecord> rows() const { return log->rows("", 100); }
    // The last row written (the fake clock dates every row alike).
    [[nodiscard]] stores::ShipmentRecord latest() const
    {
        const auto all = rows();
        return *std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    }

    // The bodies the stand-in received for label purchases.
    [[nodiscard]] std::vector<nlohmann::json> purchases()
    {
        std::vector<nlohmann::json> bodies;
        for (const auto& request : carrierRequests()) {
            if (request.value("method", "") == "POST" && request.value("path", "") == "/transactions/") {
                bodies.push_back(request["body"]);
            }
        }
        return bodies;
    }

    // The error log's newest entry, once the main queue has delivered it.
    [[nodiscard]] std::string lastErrorContext()
    {
        EXPECT_TRUE(waitUntil([&] { return !errorLog->entries().empty(); }));
        return errorLog->entries().empty() ? "" : errorLog->entries().front().context;
    }

    [[nodiscard]] std::size_t alerts()
    {
        QCoreApplication::processEvents();
        return prompter.alerts().size();
    }

    void expectBanner(const std::string& text, bool ok)
    {
        ASSERT_TRUE(model->banner());
        EXPECT_EQ(model->banner()->text, text);
        EXPECT_EQ(model->banner()->ok, ok);
    }

    [[nodiscard]] std::string pdfText(const std::string& pdf)
    {
        const fs::path file = dir / "document.pdf";
        std::ofstream(file, std::ios::binary) << pdf;
        return runner.run("/usr/bin/pdftotext", {file.string(), "-"}).standardOutput;
    }

    // This program again, running only the child test `filter` over this test's data folder
    // with the variables given (they replace the inherited ones of their names), in a process
    // group of its own: a kill takes its stand-ins and helpers along.
    [[nodiscard]] pid_t startChild(const std::string& filter, std::vector<std::string> variables)
    {
        variables.push_back(std::string(killedChildData) + "=" + (dir / "data").string());
        const auto given = [&](std::string_view variable) {
            return std::any_of(variables.begin(), variables.end(), [&](const std::string& mine) {
                return variable.substr(0, variable.find('=') + 1) == mine.substr(0, mine.find('=') + 1);
            });
        };
        std::vector<std::string> all = variables;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (!given(*entry)) {
                all.emplace_back(*entry);
            }
        }
        std::vector<char*> environment;
        for (std::string& variable : all) {
            environment.push_back(variable.data());
        }
        environment.push_back(nullptr);
        std::string program = "/proc/self/exe";
        std::string filterArgument = "--gtest_filter=" + filter;
        std::array<char*, 3> arguments{program.data(), filterArgument.data(), nullptr};
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        pid_t child = 0;
        const int spawned =
            ::posix_spawn(&child, program.c_str(), nullptr, &attributes, arguments.data(), environment.data());
        posix_spawnattr_destroy(&attributes);
        EXPECT_EQ(spawned, 0);
        return spawned == 0 ? child : 0;
    }

    static void killChild(pid_t child)
    {
        ::kill(-child, SIGKILL);
        EXPECT_EQ(::waitpid(child, nullptr, 0), child);
    }

    // A child that buys from this test's stand-in, which outlives it.
    [[nodiscard]] std::string buysHere() const { return std::string(parentCarrierApi) + "=" + config.apiRoot; }

    // Whether the stand-in holds that many requests at its gates within a minute.
    [[nodiscard]] bool carrierHolds(int count)
    {
        httplib::Client control("127.0.0.1", sandbox.port("carrier-api"));
        control.set_read_timeout(std::chrono::seconds(10));
        for (int asked = 0; asked < 20; ++asked) {
            const auto answer = control.Get("/__control/held?count=" + std::to_string(count) + "&ms=3000");
            if (answer && answer->status == 200 && nlohmann::json::parse(answer->body).value("held", 0) >= count) {
                return true;
            }
        }
        return false;
    }

    // The program starts again over the same data folder and looks up what an earlier run
    // left; the New Label page is made as the main window makes it.
    void startAgainAndLookUp()
    {
        model.reset();
        startAgain();
        QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
        model = std::make_unique<NewLabelModel>(*state);
        ASSERT_TRUE(lookedUp.wait(30'000));
    }

    [[nodiscard]] static std::vector<std::string> rateIds(const std::vector<shipping::ShippoRate>& rates)
    {
        std::vector<std::string> ids;
        for (const auto& rate : rates) {
            ids.push_back(rate.objectId);
        }
        return ids;
    }

    // A press that gave no label spent its rate: the page offers rates fetched afresh, none of
    // those listed before, with the clerk's service selected again.
    void expectFreshRates(const std::vector<shipping::ShippoRate>& before, const std::string& selectedBefore,
                          const std::string& what = {})
    {
        const std::vector<shipping::ShippoRate>& now = model->rates();
        ASSERT_EQ(now.size(), before.size()) << what;
        const std::vector<std::string> old = rateIds(before);
        for (const std::string& id : rateIds(now)) {
            EXPECT_TRUE(std::find(old.begin(), old.end(), id) == old.end()) << what << ": " << id << " offered again";
        }
        const auto serviceOf = [](const std::vector<shipping::ShippoRate>& rates, const std::string& id) {
            const auto found =
                std::find_if(rates.begin(), rates.end(), [&](const auto& r) { return r.objectId == id; });
            return found != rates.end() ? found->servicelevel.token : std::nullopt;
        };
        ASSERT_TRUE(model->selectedRateID().has_value()) << what;
        EXPECT_EQ(serviceOf(now, *model->selectedRateID()), serviceOf(before, selectedBefore)) << what;
        EXPECT_TRUE(serviceOf(now, *model->selectedRateID()).has_value()) << what;
    }

    // The look-ups of a rate's transactions the stand-in was asked.
    [[nodiscard]] int rateLookUpCount()
    {
        int count = 0;
        for (const auto& request : carrierRequests()) {
            count += request.value("method", "") == "GET" && request.value("path", "").starts_with("/transactions") &&
                     request.contains("query") && request["query"].contains("rate");
        }
        return count;
    }

    // The error log's "Buy & Print" entries, newest first.
    [[nodiscard]] std::vector<std::string> purchaseEntries() const
    {
        std::vector<std::string> details;
        for (const auto& entry : errorLog->entries()) {
            if (entry.context == "Buy & Print") {
                details.push_back(entry.detail);
            }
        }
        return details;
    }

    // The purchases the journal still holds entries of.
    [[nodiscard]] std::size_t requestEntries() const
    {
        std::vector<stores::PendingLabelJournal::DamagedRequest> damaged;
        const auto entries = state->pendingLabels().journal().requests(damaged);
        EXPECT_TRUE(damaged.empty());
        return entries.size();
    }
};

TEST_F(BuyAndPrintTest, BuyAndPrint_UspsAtHome_PrintsRecordsSummarisesAndResets)
{
    domesticRated();
    const shipping::ShippoRate chosen = selected();
    const ShippoAddress sent = state->draftTo();
    run(model->buyAndPrint());

    expectBanner("Success!", true);
    EXPECT_FALSE(model->busy());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    const stores::ShipmentRecord& row = stored.front();
    EXPECT_EQ(row.carrier, "USPS");
    EXPECT_EQ(row.service, chosen.servicelevel.name.value_or(""));
    EXPECT_EQ(row.recipient, "ANN LEE, " + sent.oneLine());
    EXPECT_EQ(row.services, "Signature Confirmation");
    EXPECT_EQ(row.weight, "2 lb 0.0 oz");
    EXPECT_EQ(row.weightOz, 32);
    EXPECT_EQ(row.descriptionText, "Coins");
    EXPECT_EQ(row.reference, "INV-1");
    EXPECT_EQ(row.status, "PRINTED");
    EXPECT_TRUE(row.testMode);
    EXPECT_FALSE(row.isIntl);
    EXPECT_FALSE(row.tracking.empty());
    EXPECT_FALSE(row.transactionID.empty());

    // The label went to the Zebra queue exactly as the printer prepares it.
    const std::optional<std::string> label = log->zpl(row.id);
    ASSERT_TRUE(label);
    EXPECT_THAT(*label, StartsWith("^XA"));
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));

    const auto bought = purchases();
    ASSERT_EQ(bought.size(), 1u);
    EXPECT_EQ(bought[0].value("metadata", ""),
              "PW|Ann Lee|San Francisco CA|USPS " + chosen.servicelevel.name.value_or("") + "|" + chosen.amount);
    EXPECT_EQ(bought[0].value("label_file_type", ""), "ZPLII");
    EXPECT_EQ(state->lastShipmentSummary().toStdString(), row.tracking + " ($" + chosen.amount + ")");
    ASSERT_TRUE(waitUntil([&] { return log->records().size() == 1; }));

    // The form is ready for the next parcel; the parcel's packaging and services stay.
    EXPECT_EQ(state->draftTo(), ShippoAddress{});
    EXPECT_EQ(model->weightLb(), "");
    EXPECT_EQ(model->descriptionText(), "");
    EXPECT_EQ(model->reference(), "");
    EXPECT_TRUE(model->rates().empty());
    EXPECT_EQ(model->selectedRateID(), std::nullopt);
    EXPECT_EQ(model->dimLength(), "10");
    EXPECT_EQ(model->service(), shipping::ServiceOption::Signature);
}

// A print scheduler that takes the connection and never answers; the spooler tools stop at
// their limits, each long enough that a GUI thread waiting for them would show.
class BuyAndPrintSilentSpoolerTest : public BuyAndPrintTest {
protected:
    BuyAndPrintSilentSpoolerTest()
        : BuyAndPrintTest(printing::SpoolerTimeLimits{test::LoopProbe::faultWait, test::LoopProbe::faultWait})
    {
    }

    test::SilentListener scheduler;
    test::ScopedEnvironment server{"CUPS_SERVER", scheduler.address().c_str()};
};

TEST_F(BuyAndPrintSilentSpoolerTest, BuyAndPrint_SpoolerNeverAnswers_RowStoredFirstAndTheWindowKeepsRunning)
{
    domesticRated();
    const test::LoopProbe probe;
    QCoro::Task<> buying = model->buyAndPrint();

    // The row, with its label, is there while the printer still waits for the spooler.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    EXPECT_TRUE(model->busy());
    const stores::ShipmentRecord row = rows().front();
    EXPECT_EQ(row.status, "PRINTED");
    EXPECT_FALSE(row.transactionID.empty());
    EXPECT_TRUE(log->zpl(row.id));
    run(std::move(buying));

    // lpstat and lpr each waited out their limit while the window kept turning.
    EXPECT_GE(probe.turns(), test::LoopProbe::liveTurns);
    EXPECT_LT(probe.longestGap(), test::LoopProbe::stallBound);
    // Whether the scheduler took the job nobody can tell: no advice to reprint.
    expectBanner(
        "Success! (print not confirmed: lpr did not finish within 6 s and the print service did not say whether it "
        "took the job: it may have printed on Zebra_ZD420 — look at the printer before you reprint.)",
        false);
    EXPECT_EQ(lastErrorContext(), "Print Label");
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(state->draftTo(), ShippoAddress{});
}

TEST_F(BuyAndPrintSilentSpoolerTest, PrintIntlInvoice_SpoolerNeverAnswers_TheWindowKeepsRunning)
{
    state->setDraftTo(abroad());
    model->setDocumentQueue(documentQueue);
    const test::LoopProbe probe;
    run(model->printIntlInvoice());
    // lpr waited out its limit while the window kept turning.
    EXPECT_GE(probe.turns(), test::LoopProbe::liveTurns);
    EXPECT_LT(probe.longestGap(), test::LoopProbe::stallBound);
    EXPECT_EQ(model->invoiceOutcome(),
              (Banner{"Invoice print failed: lpr did not finish within 6 s and the print service did not say whether "
                      "it took the job: it may have printed on Office_Laser — look at the printer before you reprint.",
                      false}));
    EXPECT_EQ(lastErrorContext(), "Commercial Invoice");
}

// FedEx labels and invoices through the program's own print road: the print service is asked
// first whether it answers, then Qt's print dialog opens and the spooler's tools send the pages.
class BuyAndPrintThroughTheDialogTest : public BuyAndPrintTest {
protected:
    explicit BuyAndPrintThroughTheDialogTest(printing::SpoolerTimeLimits limits = {})
        : BuyAndPrintTest(limits, std::nullopt, state::testing::PdfPrinting::ThroughThePrintDialog)
    {
    }
};

// The print service takes connections and never answers; the status tools stop at their limit,
// long enough that a GUI thread held by the check would show.
class BuyAndPrintPdfSilentSchedulerTest : public BuyAndPrintThroughTheDialogTest {
protected:
    static constexpr std::chrono::milliseconds statusLimit = test::LoopProbe::faultWait;

    BuyAndPrintPdfSilentSchedulerTest()
        : BuyAndPrintThroughTheDialogTest({statusLimit, std::chrono::seconds(30)})
    {
    }

    test::SilentListener scheduler;
    test::ScopedEnvironment server{"CUPS_SERVER", scheduler.address().c_str()};
};

TEST_F(BuyAndPrintPdfSilentSchedulerTest, BuyAndPrint_FedexSchedulerNeverAnswers_KeepsTickingAndBothFailuresShown)
{
    abroadRated(Carrier::Fedex);
    const test::LoopProbe probe;
    QElapsedTimer took;
    took.start();
    run(model->buyAndPrint());
    const qint64 elapsed = took.elapsed();
    const std::chrono::milliseconds gap = probe.longestGap();
    const int turns = probe.turns();
    EXPECT_GE(turns, test::LoopProbe::liveTurns);
    EXPECT_LT(gap, test::LoopProbe::stallBound);
    // The label and the invoice each waited out the check's limit.
    EXPECT_GE(elapsed, 2 * statusLimit.count());
    const std::string failure =
        "The print service does not answer — nothing was printed. Restart it, then print again.";
    const std::string note = " (print failed: " + failure + " — use Reprint from the log)";
    expectBanner("Success!" + note + note, false);
    EXPECT_TRUE(waitUntil([&] { return errorEntries() >= 2; }));
    std::vector<std::pair<std::string, std::string>> logged;
    for (const auto& entry : errorLog->entries()) {
        logged.emplace_back(entry.context, entry.detail);
    }
    EXPECT_THAT(logged, ::testing::UnorderedElementsAre(std::pair{std::string("Print Label"), failure},
                                                        std::pair{std::string("FedEx Commercial Invoice"), failure}));
    // Both documents wait in My Mailing Log for a reprint.
    const stores::ShipmentRecord row = latest();
    EXPECT_TRUE(log->zpl(row.id));
    EXPECT_TRUE(log->customsPDF(row.id));
    std::cout << "[ measured ] Buy & Print's two prints failed; the purchase took " << elapsed
              << " ms; longest gap between ticks " << gap.count() << " ms over " << turns << " ticks\n";
}

TEST_F(BuyAndPrintThroughTheDialogTest, BuyAndPrint_FedexAbroad_LabelAndInvoiceReachTheQueue)
{
    const fs::path office = test::spooledJobsFolder(documentQueueFolder);
    auto known = test::spooledJobs(office);
    abroadRated(Carrier::Fedex);
    QCoro::Task<> buying = model->buyAndPrint();
    ASSERT_TRUE(test::printThroughTheDialog(QString::fromStdString(documentQueue))) << "label";
    ASSERT_TRUE(test::printThroughTheDialog(QString::fromStdString(documentQueue))) << "invoice";
    run(std::move(buying));
    expectBanner("Success! FedEx commercial invoice printed.", false);
    EXPECT_TRUE(errorLog->entries().empty());
    // Other tests print to the same queue meanwhile: only this purchase's documents count.
    std::vector<std::string> titles;
    while (titles.size() < 2) {
        const auto spooled = test::waitForNewSpooledJob(office, known);
        ASSERT_TRUE(spooled) << titles.size();
        known.insert(*spooled);
        const std::string info = runner.run("/usr/bin/pdfinfo", {spooled->string()}).standardOutput;
        const auto title = info.find("Title:");
        const std::string line = title == std::string::npos ? "" : info.substr(title, info.find('\n', title) - title);
        if (line.find("FedEx") != std::string::npos) {
            EXPECT_THAT(info, ::testing::ContainsRegex("Pages: +1\n"));
            titles.push_back(line);
        }
    }
    EXPECT_THAT(titles, ::testing::UnorderedElementsAre(::testing::HasSubstr("FedEx label"),
                                                        ::testing::HasSubstr("FedEx commercial invoice")));
}

// The purchase road of a process that the crash test kills: it buys into the data folder the
// crash test names, against a spooler that never answers. Skipped in an ordinary run.
class BuyAndPrintKilledChild : public BuyAndPrintTest {
protected:
    explicit BuyAndPrintKilledChild(printing::SpoolerTimeLimits limits = {})
        : BuyAndPrintTest(limits, childDataFolder())
    {
    }

    static std::optional<fs::path> childDataFolder()
    {
        const char* folder = std::getenv(killedChildData);
        return folder != nullptr ? std::optional<fs::path>(folder) : std::nullopt;
    }
};

TEST_F(BuyAndPrintKilledChild, BuysUntilKilled)
{
    if (!childDataFolder()) {
        GTEST_SKIP() << "run by BuyAndPrint_KilledWhilePrinting_TheRowSurvivesAndReprints";
    }
    domesticRated();
    run(model->buyAndPrint());
}

TEST_F(BuyAndPrintKilledChild, BuysFedexAbroadUntilKilled)
{
    if (!childDataFolder()) {
        GTEST_SKIP() << "run by BuyAndPrint_KilledWhileTheFedexInvoiceDownloads_TheNextStartAsksForEachDocument";
    }
    fillAbroad(*model, Carrier::Fedex);
    model->setReference("INV-7");
    rate(true);
    run(model->buyAndPrint());
}

// The same, with spooler limits long enough for the clerk's refund while the label prints.
class BuyAndPrintKilledRefundingChild : public BuyAndPrintKilledChild {
protected:
    BuyAndPrintKilledRefundingChild()
        : BuyAndPrintKilledChild({std::chrono::minutes(5), std::chrono::minutes(5)})
    {
    }
};

// The clerk buys on the window's page and, while the spooler holds the label, refunds its row
// from the My Mailing Log tab, then checks its status, which the stand-in holds until the crash
// test has killed the run.
TEST_F(BuyAndPrintKilledRefundingChild, RefundsWhileItsLabelPrintsUntilKilled)
{
    if (!childDataFolder()) {
        GTEST_SKIP() << "run by BuyAndPrint_KilledWhileARefundedRowsLabelPrints_NothingAsksToPrintIt";
    }
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    NewLabelModel& form = page.model();
    form.setZebraQueue(zebraQueue);
    form.setShipDate(std::chrono::system_clock::now());
    completeForm(form);
    form.setReference("INV-5");
    run(form.fetchRates(false));
    ASSERT_TRUE(form.selectedRateID().has_value());
    window.press("buyPushButton");
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    MailingLogTab tab(*this, page);
    ASSERT_TRUE(tab.ready());
    ASSERT_TRUE(tab.lists(1));
    ASSERT_TRUE(form.busy()) << "the label is no longer printing";
    tab.act(rows().front(), "refundPushButton", QStringLiteral("Refunded."));
    tab.press("checkStatusPushButton");
    (void)QTest::qWaitFor([] { return false; }, 600'000);
}

TEST_F(BuyAndPrintTest, BuyAndPrint_KilledWhilePrinting_TheRowSurvivesAndReprints)
{
    // The child buys over this test's data folder; its spooler holds it once it prints.
    test::SilentListener scheduler;
    const fs::path childTemporary = dir / "child";
    fs::create_directories(childTemporary);
    const pid_t child = startChild("BuyAndPrintKilledChild.BuysUntilKilled",
                                   {"CUPS_SERVER=" + scheduler.address(), "TMPDIR=" + childTemporary.string()});
    ASSERT_NE(child, 0);
    // Killed once the spooler is asked about the label's queue: the label is printing.
    const bool printing = scheduler.waitForRequestNaming(zebraQueue, std::chrono::seconds(60));
    killChild(child);
    ASSERT_TRUE(printing);

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    const stores::ShipmentRecord row = stored.front();
    EXPECT_FALSE(row.transactionID.empty());
    EXPECT_EQ(row.status, "PRINTED");
    const std::optional<std::string> label = log->zpl(row.id);
    ASSERT_TRUE(label);
    EXPECT_THAT(*label, StartsWith("^XA"));

    // Reprint from the log sends those bytes to the working queue.
    log->reload("");
    ASSERT_TRUE(waitUntil([&] { return log->records().size() == 1; }));
    mailinglog::MailingLogModel logScreen(*state);
    logScreen.setSelection(row.id);
    run(logScreen.reprint());
    EXPECT_EQ(logScreen.actionStatus().toStdString(), "Label sent to " + zebraQueue + ".");
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));
}

// A run ends while its label prints after its row was refunded from My Mailing Log: the next
// start asks nobody to print it, on the desk or in the error log, which says it is not to be
// printed. My Mailing Log still offers Reprint for the row, as for every row; nothing is bought
// or refunded again.
TEST_F(BuyAndPrintTest, BuyAndPrint_KilledWhileARefundedRowsLabelPrints_NothingAsksToPrintIt)
{
    carrierControl("POST", "/__control/scenario", {{"refund", "SUCCESS"}});
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/tracks*"}});
    test::SilentListener scheduler;
    const fs::path childTemporary = dir / "child";
    fs::create_directories(childTemporary);
    const pid_t child =
        startChild("BuyAndPrintKilledRefundingChild.RefundsWhileItsLabelPrintsUntilKilled",
                   {buysHere(), "CUPS_SERVER=" + scheduler.address(), "TMPDIR=" + childTemporary.string()});
    ASSERT_NE(child, 0);
    // Killed once the child's clerk, having refunded the row, checks its status. This run's
    // event loop stays still meanwhile: its own start's look-up is not to meet the child's entry.
    const bool printing = scheduler.waitForRequestNaming(zebraQueue, std::chrono::seconds(120));
    const bool checking = printing && carrierHolds(1);
    killChild(child);
    release();
    ASSERT_TRUE(printing);
    ASSERT_TRUE(checking);
    ASSERT_EQ(rows().size(), 1u);
    ASSERT_EQ(rows().front().status, stores::ShipmentRecord::statusRefunded);

    model.reset();
    startAgain();
    QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
    EXPECT_THAT(shownNotices(page), ::testing::IsEmpty());
    const stores::ShipmentRecord row = rows().front();
    EXPECT_TRUE(waitUntil([&] { return !errorLog->entries().empty(); }));
    EXPECT_EQ(purchaseEntries(),
              std::vector<std::string>{"The label for Ann Lee (invoice INV-5, transaction " + row.transactionID +
                                       ") was being printed when Postwick closed, after its refund "
                                       "was asked for in My Mailing Log: it is not to be printed. "
                                       "If it came out, don't use it."});
    EXPECT_EQ(requestEntries(), 0u);

    MailingLogTab tab(*this, page);
    ASSERT_TRUE(tab.ready());
    ASSERT_TRUE(tab.lists(1));
    tab.select(row);
    EXPECT_TRUE(tab.button("reprintPushButton")->isEnabled());
    EXPECT_FALSE(tab.button("refundPushButton")->isEnabled());
    EXPECT_EQ(purchases().size(), 1u);
    EXPECT_EQ(carrierCount("POST /refunds/"), 1);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(rows().front().status, stores::ShipmentRecord::statusRefunded);
}

TEST_F(BuyAndPrintTest, BuyAndPrint_LiveKey_RecordsRealPostage)
{
    keys.set(LiveToken, "Desk live");
    settings.setValue(std::string(shipping::ShippoKeys::activeKeyNameKey), std::string("Desk live"));
    state->announceChange();
    ASSERT_TRUE(waitUntil([&] { return state->keyMode() == state::KeyMode::Live; }));
    domesticRated();
    run(model->buyAndPrint());
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored.front().testMode);
}

TEST_F(BuyAndPrintTest, BuyAndPrint_PrinterRoads_NotesAndRecords)
{
    // A PDF instead of ZPL goes to the document printer.
    carrierControl("POST", "/__control/scenario", {{"purchase", "pdf_for_zpl"}});
    const fs::path office = test::spooledJobsFolder("office");
    const auto before = test::spooledJobs(office);
    domesticRated();
    run(model->buyAndPrint());
    expectBanner("Success! Shippo returned a PDF label (not ZPL) — sent to Office_Laser.", false);
    EXPECT_TRUE(test::waitForNewSpooledJob(office, before));

    // No Zebra queue: the label is recorded for a reprint.
    carrierControl("POST", "/__control/scenario", {{"purchase", "success"}});
    model->setZebraQueue("");
    domesticRated();
    const std::size_t alertsBefore = alerts();
    run(model->buyAndPrint());
    expectBanner("Success! (print failed: No Zebra printer queue selected in Settings. — use Reprint from the log)",
                 false);
    EXPECT_EQ(lastErrorContext(), "Print Label");
    EXPECT_EQ(alerts(), alertsBefore);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_TRUE(log->zpl(latest().id));
}

TEST_F(BuyAndPrintTest, BuyAndPrint_FedexAbroad_PrintsLabelAndInvoiceThroughTheDialog)
{
    struct Case {
        std::vector<PrintOutcome> outcomes;
        std::string banner;
    };
    const std::vector<Case> cases{
        {{PrintOutcome::NotPrinted, PrintOutcome::Completed},
         "Success! (print dialog cancelled — use Reprint from the log) FedEx commercial invoice printed."},
        {{PrintOutcome::Completed, PrintOutcome::Completed}, "Success! FedEx commercial invoice printed."},
        {{PrintOutcome::Completed, PrintOutcome::NotPrinted},
         "Success! (FedEx commercial invoice print cancelled — it's needed in the doc pouch)"},
    };
    for (const Case& c : cases) {
        abroadRated(Carrier::Fedex);
        desktop.pdfPrinter.answerInTurn(c.outcomes);
        const std::size_t printed = desktop.pdfPrinter.jobs().size();
        run(model->buyAndPrint());
        expectBanner(c.banner, false);
        ASSERT_EQ(desktop.pdfPrinter.jobs().size(), printed + 2);
        EXPECT_TRUE(desktop.pdfPrinter.jobs()[printed].pdf.startsWith("%PDF"));
        const stores::ShipmentRecord row = latest();
        EXPECT_EQ(row.carrier, "FedEx");
        EXPECT_EQ(row.services, "Reading Material, HS 4901.10.0040, Declared $12.50");
        EXPECT_EQ(row.declaredValue, "12.50");
        EXPECT_TRUE(row.isIntl);
        EXPECT_FALSE(row.customsDocURL.empty());
        EXPECT_EQ(log->customsPDF(row.id), desktop.pdfPrinter.jobs()[printed + 1].pdf.toStdString());
    }
    EXPECT_EQ(purchases().back().value("label_file_type", ""), "PDF");
}

TEST_F(BuyAndPrintTest, BuyAndPrint_FedexInvoiceMissingOrNotOffered)
{
    carrierControl(
        "POST", "/__control/faults",
        {{"method", "GET"}, {"path", "/documents/*"}, {"status", 404}, {"body", "gone"}, {"skip", 1}, {"times", 1}});
    abroadRated(Carrier::Fedex);
    run(model->buyAndPrint());
    ASSERT_TRUE(model->banner());
    EXPECT_THAT(model->banner()->text,
                StartsWith("Success! (FedEx commercial invoice download failed: Shippo HTTP 404"));
    EXPECT_EQ(lastErrorContext(), "FedEx Commercial Invoice");
    stores::ShipmentRecord row = latest();
    EXPECT_FALSE(row.customsDocURL.empty());
    EXPECT_EQ(log->customsPDF(row.id), std::nullopt);

    // At home FedEx offers no invoice: one document printed, none fetched.
    model->switchCarrier(Carrier::Fedex);
    completeForm();
    rate();
    const std::size_t printed = desktop.pdfPrinter.jobs().size();
    run(model->buyAndPrint());
    expectBanner("Success!", true);
    EXPECT_EQ(desktop.pdfPrinter.jobs().size(), printed + 1);
    row = latest();
    EXPECT_EQ(row.customsDocURL, "");
    EXPECT_EQ(log->customsPDF(row.id), std::nullopt);
}

TEST_F(BuyAndPrintTest, BuyAndPrint_UspsAbroad_StoresTheDrawnInvoiceOrSaysItCouldNotBe)
{
    abroadRated(Carrier::Usps);
    run(model->buyAndPrint());
    expectBanner("Success!", true);
    stores::ShipmentRecord row = latest();
    const std::optional<std::string> invoice = log->customsPDF(row.id);
    ASSERT_TRUE(invoice);
    const std::string text = pdfText(*invoice);
    EXPECT_THAT(text, HasSubstr("4901.10.0040"));
    EXPECT_THAT(text, HasSubstr("37"));
    EXPECT_THAT(text, HasSubstr("Marie Roy"));

    model->setInvoiceDrawer([](const printing::CommercialInvoice::Data&) { return std::nullopt; });
    abroadRated(Carrier::Usps);
    run(model->buyAndPrint());
    expectBanner("Success! (commercial invoice could not be drawn)", false);
    row = latest();
    EXPECT_FALSE(row.hasCustomsPDF);
    EXPECT_EQ(log->customsPDF(row.id), std::nullopt);
}

// A press whose ticket is dropped before any step named its outcome (a step cut short by a
// failure nothing expected) leaves the purchase unknown, never "not bought": its entry stays, its
// parcel is not bought again, and only the carrier's settled list lets it go.
TEST_F(BuyAndPrintTest, Ticket_DroppedWithoutAnOutcome_TheParcelWaitsForTheCarrier)
{
    domesticRated();
    label::PurchaseSnapshot order;
    order.rate = selected();
    order.recipient = state->draftTo();
    order.reference = model->reference();
    state::LabelPurchases& purchases = state->labelPurchases();
    {
        state::LabelPurchases::Ticket ticket =
            purchases.press(order, label::RequestedPurchase::entry(order, "Desk test", clock));
        state->pendingLabels().journal().writeRequest(purchases.entry(ticket));
    }
    EXPECT_EQ(requestEntries(), 1u);
    domesticRated();
    run(model->buyAndPrint());
    expectBanner(label::HandedOverPurchase::stillAsking("Ann Lee"), false);
    EXPECT_EQ(carrierCount("POST /transactions/"), 0);

    // The carrier's list has settled with nothing of that rate: now it may be bought.
    clock.advance(label::RequestedPurchase::settleTime + std::chrono::minutes(1));
    QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
    (void)state->labelRecovery().lookUp();
    ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
    EXPECT_TRUE(waitUntil([&] { return requestEntries() == 0; }));
    model->setShipDate(std::chrono::system_clock::now());
    domesticRated();
    run(model->buyAndPrint());
    expectBanner("Success!", true);
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
}

TEST_F(BuyAndPrintTest, BuyAndPrint_NoChoiceOrRefused_NothingBought)
{
    completeForm();
    run(model->buyAndPrint());
    EXPECT_FALSE(model->busy());
    EXPECT_EQ(model->banner(), std::nullopt);

    rate();
    const auto listed = model->rates();
    model->setSelectedRateID("rate_that_is_not_listed");
    run(model->buyAndPrint());
    EXPECT_EQ(model->banner(), std::nullopt);
    EXPECT_EQ(carrierCount("POST /transactions/"), 0);

    carrierControl("POST", "/__control/scenario", {{"purchase", "error"}});
    model->setSelectedRateID(listed.front().objectId);
    const std::size_t alertsBefore = alerts();
    run(model->buyAndPrint());
    expectBanner("The label for Ann Lee was not bought: The selected shipment date must be within 7 days of today.",
                 false);
    EXPECT_EQ(lastErrorContext(), "Buy & Print");
    EXPECT_EQ(alerts(), alertsBefore + 1);
    EXPECT_TRUE(rows().empty());
    expectFreshRates(listed, listed.front().objectId);
    EXPECT_EQ(state->draftTo().name, "Ann Lee");
    // The refused rate is not on offer any more: naming it buys nothing.
    model->setSelectedRateID(listed.front().objectId);
    run(model->buyAndPrint());
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
}

TEST_F(BuyAndPrintTest, BuyAndPrint_BoughtButNotPrintable_RecordedWithoutLabel)
{
    struct Case {
        std::string what;
        nlohmann::json scenario;
        nlohmann::json fault;
        std::string failure; // the banner's start
    };
    const std::vector<Case> cases{
        {"no label URL", {{"purchase", "no_label_url"}}, nullptr, "Purchase succeeded but no label URL was returned."},
        {"still queued", {{"purchase", "never"}}, nullptr, "Purchase succeeded but no label URL was returned."},
        {"label gone",
         {{"purchase", "success"}},
         {{"method", "GET"}, {"path", "/documents/*"}, {"status", 404}, {"body", "gone"}},
         "Shippo HTTP 404"},
        {"transaction unreadable",
         {{"purchase", "settle"}},
         {{"method", "GET"}, {"path", "/transactions/*"}, {"status", 500}, {"body", "down"}},
         "Shippo HTTP 500"},
    };
    for (const Case& c : cases) {
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        carrierControl("POST", "/__control/scenario", c.scenario);
        if (!c.fault.is_null()) {
            carrierControl("POST", "/__control/faults", c.fault);
        }
        domesticRated();
        const std::string bought = *model->selectedRateID();
        const std::size_t listed = model->rates().size();
        const std::size_t before = rows().size();
        const std::size_t alertsBefore = alerts();
        run(model->buyAndPrint());

        const auto stored = rows();
        ASSERT_EQ(stored.size(), before + 1) << c.what;
        const stores::ShipmentRecord row = latest();
        EXPECT_FALSE(row.transactionID.empty()) << c.what;
        EXPECT_EQ(row.labelURL.empty(), c.what != "label gone") << c.what;
        EXPECT_EQ(log->zpl(row.id), std::nullopt) << c.what;
        EXPECT_EQ(model->rates().size(), listed - 1) << c.what;
        EXPECT_TRUE(std::none_of(model->rates().begin(), model->rates().end(), [&](const auto& r) {
            return r.objectId == bought;
        })) << c.what;
        EXPECT_EQ(model->selectedRateID(), std::nullopt) << c.what;
        ASSERT_TRUE(model->banner()) << c.what;
        EXPECT_THAT(model->banner()->text, StartsWith(unprintedHead + c.failure)) << c.what;
        EXPECT_THAT(model->banner()->text, ::testing::EndsWith(recordedTail)) << c.what;
        EXPECT_FALSE(model->banner()->ok);
        EXPECT_EQ(lastErrorContext(), "Buy & Print") << c.what;
        EXPECT_EQ(alerts(), alertsBefore + 1) << c.what;
        // The rest of the form stays for a retry with another rate.
        EXPECT_EQ(state->draftTo().name, "Ann Lee") << c.what;
        EXPECT_FALSE(model->busy());
    }
    // Ten re-reads of the queued one, each after a pause on the fake clock.
    EXPECT_GE(sleeper.pauses().size(), 10u);
}

// Whatever the carrier sends with a failure (nothing, blanks, a line break, bytes that cannot be
// shown, a lone full stop, words among such bytes), the page and the error log name the parcel and
// say in words what happened, also when the failure stopped the reading of a queued purchase and
// comes wrapped in the purchase's own; a limit on requests keeps the client's own words.
TEST_F(BuyAndPrintTest, BuyAndPrint_CarrierFailsWithoutWords_SaidInWordsNamingTheParcel)
{
    const std::string withoutWhy = "the carrier answered HTTP 502 without saying why";
    const std::string limited = "Shippo is limiting requests — try again in 2 s.";
    struct Case {
        std::string what;
        nlohmann::json scenario;
        nlohmann::json fault;
        std::string banner;
        // What some line of the error log says of the failure.
        std::string words;
    };
    // The purchase is answered by `status` with nothing but `body`.
    const auto purchaseFails = [](int status, const std::string& body) {
        return nlohmann::json{
            {"method", "POST"}, {"path", "/transactions/"}, {"status", status}, {"body", body}, {"times", 1}};
    };
    // A 502 leaves it unknown whether it bought: that is looked up.
    const auto lostAnswer = [&](const std::string& body) { return purchaseFails(502, body); };
    const std::string notBought = "The label for Ann Lee was not bought — you can buy it again.";
    const std::vector<Case> cases{
        {"queued, then a 502 without a body for the status read",
         {{"purchase", "settle"}},
         {{"method", "GET"}, {"path", "/transactions/*"}, {"status", 502}, {"body", ""}},
         unprintedHead + withoutWhy + recordedTail,
         withoutWhy},
        {"a 502 of blanks for the purchase", {{"purchase", "success"}}, lostAnswer("   "), notBought, withoutWhy},
        {"a 502 of a line break for the purchase", {{"purchase", "success"}}, lostAnswer("\n"), notBought, withoutWhy},
        {"a 502 led by a NUL byte for the purchase",
         {{"purchase", "success"}},
         lostAnswer(std::string("\0\x01 .", 4)),
         notBought,
         withoutWhy},
        {"a 502 of a full stop for the purchase", {{"purchase", "success"}}, lostAnswer("."), notBought, withoutWhy},
        {"queued, then a 502 whose words follow 300 blanks for the status read",
         {{"purchase", "settle"}},
         {{"method", "GET"},
          {"path", "/transactions/*"},
          {"status", 502},
          {"body", std::string(300, ' ') + "Bad gateway"}},
         unprintedHead + "Shippo HTTP 502: Bad gateway" + recordedTail,
         "Shippo HTTP 502: Bad gateway"},
        {"a 401 whose text holds a NUL for the purchase",
         {{"purchase", "success"}},
         purchaseFails(401, R"({"detail":"\u0000Invalid token"})"),
         "The label for Ann Lee was not bought: detail: Invalid token.",
         "detail: Invalid token"},
        {"a 401 whose field is named by a NUL for the purchase",
         {{"purchase", "success"}},
         purchaseFails(401, R"({"\u0000":"Invalid token"})"),
         "The label for Ann Lee was not bought: Invalid token.",
         "Invalid token"},
        {"a 400 whose text has no words for the purchase",
         {{"purchase", "success"}},
         purchaseFails(400, R"({"detail":"\u0000 ."})"),
         "The label for Ann Lee was not bought: Shippo rejected the request (400).",
         "Shippo rejected the request (400)."},
        {"a 429 without a body for the purchase",
         {{"purchase", "success"}},
         purchaseFails(429, ""),
         "The label for Ann Lee was not bought: " + limited,
         limited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        carrierControl("POST", "/__control/scenario", c.scenario);
        carrierControl("POST", "/__control/faults", c.fault);
        domesticRated();
        QCoreApplication::processEvents();
        const std::size_t entriesBefore = errorLog->entries().size();
        run(model->buyAndPrint());

        ASSERT_TRUE(model->banner());
        EXPECT_EQ(model->banner()->text, c.banner);
        // Every line of the purchase names the parcel and gives the failure in words.
        ASSERT_TRUE(waitUntil([&] { return errorLog->entries().size() > entriesBefore; }));
        QCoreApplication::processEvents();
        const auto& entries = errorLog->entries();
        const auto added = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - entriesBefore);
        EXPECT_TRUE(std::any_of(entries.begin(), added,
                                [&](const auto& entry) { return entry.detail.find(c.words) != std::string::npos; }));
        for (auto entry = entries.begin(); entry != added; ++entry) {
            EXPECT_EQ(entry->context, "Buy & Print");
            EXPECT_THAT(entry->detail, HasSubstr("Ann Lee"));
            if (c.words.find("Shippo HTTP") == std::string::npos) {
                EXPECT_THAT(entry->detail, ::testing::Not(HasSubstr("Shippo HTTP")));
            }
        }
    }
}

TEST_F(BuyAndPrintTest, BuyAndPrint_RowRefused_NotReportedAsSaved)
{
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open((paths.dataFolder() / "mailing_log.sqlite").c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TRIGGER refuse BEFORE INSERT ON shipments "
                               "BEGIN SELECT RAISE(ABORT, 'the disk is full'); END;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    domesticRated();
    run(model->buyAndPrint());
    ASSERT_TRUE(model->banner());
    EXPECT_THAT(model->banner()->text, StartsWith("Success! (not saved in My Mailing Log: "));
    EXPECT_THAT(model->banner()->text, HasSubstr("the disk is full — kept"));
    EXPECT_FALSE(model->banner()->ok);
    EXPECT_EQ(lastErrorContext(), "Buy & Print");
    // Kept for a retry: nothing said to be saved is lost.
    EXPECT_FALSE(state->pendingLabels().journal().empty());

    carrierControl("POST", "/__control/scenario", {{"purchase", "no_label_url"}});
    domesticRated();
    run(model->buyAndPrint());
    ASSERT_TRUE(model->banner());
    EXPECT_THAT(model->banner()->text,
                StartsWith(unprintedHead + "Purchase succeeded but no label URL was returned. (not saved in "
                                           "My Mailing Log: "));
}

// The purchase's insert meets a log another connection holds (an import): it waits briefly on
// the GUI thread, which keeps turning, and the row is kept at once.
TEST_F(BuyAndPrintTest, BuyAndPrint_LogHeldByAnotherConnection_TheWindowKeepsTickingAndTheRowIsKept)
{
    stores::Database other(paths.dataFolder() / "mailing_log.sqlite");
    other.exec("BEGIN IMMEDIATE;");
    domesticRated();
    const test::LoopProbe probe;
    run(model->buyAndPrint());
    const qint64 longestGap = probe.longestGap().count();
    other.exec("ROLLBACK;");

    EXPECT_LT(longestGap, test::LoopProbe::stallBound.count())
        << "the GUI thread stood still for " << longestGap << " ms";
    ASSERT_TRUE(model->banner());
    EXPECT_THAT(model->banner()->text, HasSubstr("(not saved in My Mailing Log: database is locked — kept, and added "
                                                 "to My Mailing Log as soon as the log is free)"));
    EXPECT_FALSE(state->pendingLabels().journal().empty());
}

// The kept rows' files in the data folder.
std::vector<fs::path> keptFiles(const stores::PendingLabelJournal& journal)
{
    std::vector<fs::path> found;
    if (fs::exists(journal.folder())) {
        for (const auto& entry : fs::directory_iterator(journal.folder())) {
            if (entry.path().extension() == ".json") {
                found.push_back(entry.path());
            }
        }
    }
    return found;
}

TEST_F(BuyAndPrintTest, BuyAndPrint_LogHeldByAnotherConnection_KeepsTickingRowKeptThenStoredOnceWhenFree)
{
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    NewLabelModel& page = window.page()->model();
    page.setShipDate(std::chrono::system_clock::now());
    page.setZebraQueue(zebraQueue);
    completeForm(page);
    run(page.fetchRates(false));
    ASSERT_TRUE(page.selectedRateID());

    // Another connection holds the log's write lock for longer than an insert waits (as an
    // import on a worker does). The window keeps ticking meanwhile: the insert waits briefly.
    stores::Database other(paths.dataFolder() / "mailing_log.sqlite");
    other.exec("BEGIN IMMEDIATE;");
    const test::LoopProbe probe;
    window.press("buyPushButton");
    ASSERT_TRUE(waitUntil([&] { return !page.busy() && page.banner(); }));
    const qint64 longestGap = probe.longestGap().count();
    EXPECT_LT(longestGap, test::LoopProbe::stallBound.count())
        << "the GUI thread stood still for " << longestGap << " ms";

    EXPECT_THAT(page.banner()->text, StartsWith("Success! (not saved in My Mailing Log: database is locked — kept, "
                                                "and added to My Mailing Log as soon as the log is free)"));
    EXPECT_FALSE(page.banner()->ok);
    EXPECT_TRUE(rows().empty());
    const stores::PendingLabelJournal& journal = state->pendingLabels().journal();
    const std::vector<fs::path> kept = keptFiles(journal);
    ASSERT_EQ(kept.size(), 1u);
    const nlohmann::json keptRow = nlohmann::json::parse(platform::AppPaths::readFile(kept.front()).value_or(""));
    const std::string transactionID = keptRow.value("transaction_id", "");
    EXPECT_FALSE(transactionID.empty());
    // Still held at the first retry: the row stays kept, and the window went on meanwhile.
    logRetries.advance(stores::PendingLabelRetry::firstDelay);
    ASSERT_TRUE(waitUntil([&] { return logRetries.pending() == 1; }));
    EXPECT_TRUE(rows().empty());
    other.exec("COMMIT;");
    logRetries.advance(stores::PendingLabelRetry::longestDelay);

    ASSERT_TRUE(waitUntil([&] { return !rows().empty(); }));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().transactionID, transactionID);
    EXPECT_EQ(stored.front().recipient, "ANN LEE, " + recipient().oneLine());
    const std::optional<std::string> label = log->zpl(stored.front().id);
    ASSERT_TRUE(label);
    EXPECT_THAT(*label, StartsWith("^XA"));
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));
    EXPECT_TRUE(keptFiles(journal).empty());
    EXPECT_EQ(logRetries.pending(), 0u);
    ASSERT_TRUE(waitUntil([&] { return log->records().size() == 1; }));
}

// A data folder left by a run that kept two rows: one the log never took, and one it took just
// before that run ended, its file not yet removed.
struct EarlierRunData {
    test::TemporaryDirectory home;
    stores::ShipmentRecord notTaken = earlierRow("9a1b2c3d", "^XA^FDkept^FS^XZ");
    stores::ShipmentRecord alreadyTaken = earlierRow("4e5f6a7b", "^XA^FDtaken^FS^XZ");

    EarlierRunData()
    {
        const platform::AppPaths paths(home.path(), home.path() / "tmp");
        platform::ManualExecutor mainQueue;
        platform::CapturingSystemLog systemLog;
        const platform::FakeClock clock(notTaken.createdAt);
        stores::ShipmentLog log(paths, mainQueue, systemLog, clock);
        log.insert(alreadyTaken, false);
        stores::PendingLabelJournal journal(paths);
        journal.keep(notTaken);
        journal.keep(alreadyTaken);
    }

    static stores::ShipmentRecord earlierRow(std::string transactionID, std::string label)
    {
        stores::ShipmentRecord row;
        row.createdAt = std::chrono::sys_days{std::chrono::year{2026} / 6 / 14};
        row.recipient = "BO PARK, 9 Elm St, Portland OR 97201";
        row.transactionID = std::move(transactionID);
        row.zpl = std::move(label);
        return row;
    }
};

class BuyAndPrintRestartTest : protected EarlierRunData, public BuyAndPrintTest {
protected:
    BuyAndPrintRestartTest()
        : BuyAndPrintTest({}, home.path())
    {
    }
};

TEST_F(BuyAndPrintRestartTest, Start_RowsKeptByAnEarlierRun_EachStoredOnce)
{
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 2u);
    std::vector<std::string> transactions;
    for (const auto& row : stored) {
        transactions.push_back(row.transactionID);
    }
    EXPECT_THAT(transactions, ::testing::UnorderedElementsAre(notTaken.transactionID, alreadyTaken.transactionID));
    const auto kept = std::find_if(stored.begin(), stored.end(),
                                   [&](const auto& row) { return row.transactionID == notTaken.transactionID; });
    EXPECT_EQ(log->zpl(kept->id), notTaken.zpl);
    EXPECT_TRUE(keptFiles(state->pendingLabels().journal()).empty());
    EXPECT_EQ(logRetries.pending(), 0u);
}

// The kept row is on the disk before the banner says it is kept: its sync, which a busy disk
// may take long over, waits off the GUI thread.
TEST_F(BuyAndPrintTest, BuyAndPrint_RowNotTakenAndTheDiskSlowToSync_KeepsTickingAndSaysKeptOnceOnTheDisk)
{
    // The log refuses the row at once (no lock to wait for): the only wait is the sync's.
    stores::Database(paths.dataFolder() / "mailing_log.sqlite")
        .exec("CREATE TRIGGER refuse BEFORE INSERT ON shipments BEGIN SELECT RAISE(ABORT, 'not now'); END;");
    domesticRated();
    const stores::PendingLabelJournal& journal = state->pendingLabels().journal();
    // The sync of the kept row's file (written as .tx-<id>.json.<random>.tmp, then renamed).
    test::FileLayer::holdSyncs(journal.folder(), ".tx-");
    // A GUI thread stuck in that sync could not let the test release it: this does, late.
    std::promise<void> done;
    std::thread watchdog([finished = done.get_future()] {
        if (finished.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
            test::FileLayer::releaseSyncs();
        }
    });
    const auto stop = qScopeGuard([&] {
        test::FileLayer::releaseSyncs();
        done.set_value();
        watchdog.join();
    });
    const test::LoopProbe probe;
    QCoro::Task<> buying = model->buyAndPrint();
    ASSERT_TRUE(waitUntil([] { return test::FileLayer::heldSyncs() == 1; }));
    const qint64 longestGap = probe.longestGap().count();
    // Not on the disk yet: nothing says it is kept.
    EXPECT_TRUE(model->busy());
    EXPECT_EQ(model->banner(), std::nullopt);
    test::FileLayer::releaseSyncs();
    run(std::move(buying));

    EXPECT_LT(longestGap, test::LoopProbe::stallBound.count())
        << "the GUI thread stood still for " << longestGap << " ms";
    ASSERT_TRUE(model->banner());
    EXPECT_THAT(model->banner()->text,
                HasSubstr("(not saved in My Mailing Log: not now — kept, and added to My Mailing Log as soon as the "
                          "log is free)"));
    EXPECT_EQ(keptFiles(journal).size(), 1u);
    EXPECT_EQ(logRetries.pending(), 1u);
}

// The FedEx invoice arrives while the log's own import holds it: adding it to its row gives up at
// once, as the row's insert would, and it waits with its row for the retry.
TEST_F(BuyAndPrintTest, BuyAndPrint_ImportHoldsTheLogWhenTheFedexInvoiceArrives_KeepsTickingAndTheRetryAddsIt)
{
    abroadRated(Carrier::Fedex);
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "*_invoice.pdf"}});
    QCoro::Task<> buying = model->buyAndPrint();
    // The invoice's download waits at the gate, its row stored (the window turns meanwhile).
    httplib::Client control("127.0.0.1", sandbox.port("carrier-api"));
    ASSERT_TRUE(waitUntil([&] {
        const auto answer = control.Get("/__control/held?count=1&ms=0");
        return answer && answer->status == 200 && nlohmann::json::parse(answer->body).value("held", 0) == 1;
    }));
    ASSERT_EQ(rows().size(), 1u);
    const stores::ShipmentRecord row = latest();
    // An import on a worker, held at its first report of progress with the log in its hands.
    std::string lines;
    for (int i = 0; i < 1500; ++i) {
        lines += "\tStamp\t01/02/24 10:00 AM\tpiece-" + std::to_string(i) +
                 "\tImported Main\t\t1.00\t2\t\tPriority\t\t9400\n";
    }
    const fs::path importFile = dir / "import.csv";
    std::ofstream(importFile) << lines;
    std::promise<void> holds;
    std::promise<void> letGo;
    std::thread importing([&, held = letGo.get_future().share(), first = true]() mutable {
        (void)log->storeEndiciaCSV(importFile, [&](double) {
            if (std::exchange(first, false)) {
                holds.set_value();
                (void)held.wait_for(std::chrono::seconds(60));
            }
        });
    });
    const auto endImport = qScopeGuard([&] {
        if (importing.joinable()) {
            letGo.set_value();
            importing.join();
        }
    });
    holds.get_future().wait();
    const test::LoopProbe probe;
    release();
    ASSERT_TRUE(waitUntil([&] { return !model->busy(); }));
    const qint64 longestGap = probe.longestGap().count();
    run(std::move(buying));
    EXPECT_LT(longestGap, test::LoopProbe::stallBound.count())
        << "the GUI thread stood still for " << longestGap << " ms";

    EXPECT_EQ(log->customsPDF(row.id), std::nullopt);
    const stores::PendingLabelJournal& journal = state->pendingLabels().journal();
    ASSERT_EQ(keptFiles(journal).size(), 1u);
    letGo.set_value();
    importing.join();
    logRetries.advance(stores::PendingLabelRetry::firstDelay);

    ASSERT_TRUE(waitUntil([&] { return keptFiles(journal).empty(); }));
    const std::optional<std::string> invoice = log->customsPDF(row.id);
    ASSERT_TRUE(invoice);
    EXPECT_THAT(*invoice, StartsWith("%PDF"));
    EXPECT_EQ(log->rows("", 5000).size(), 1u + 1500u);
}

// A data folder on a small disk of its own, which a test fills.
class BuyAndPrintFullDiskTest : protected test::SmallDisk, public BuyAndPrintTest {
protected:
    BuyAndPrintFullDiskTest()
        : BuyAndPrintTest({}, SmallDisk::path())
    {
    }
};

// The disk fills while the carrier buys: the label prints, its row can be neither stored nor
// kept, and the purchase's entry stays, so that once there is room the program's start finds
// the label at the carrier and records it, once.
TEST_F(BuyAndPrintFullDiskTest, BuyAndPrint_DiskFillsWhileTheCarrierBuys_PrintedThenRecordedOnceThereIsRoom)
{
    domesticRated();
    gate("/transactions/");
    QCoro::Task<> buying = model->buyAndPrint();
    ASSERT_TRUE(carrierHolds(1));
    ASSERT_EQ(requestEntries(), 1u);
    fill();
    release();
    run(std::move(buying));

    ASSERT_TRUE(model->banner());
    EXPECT_EQ(model->banner()->text, "Success!" + label::Purchase::notSavedNote({"database or disk is full", false}));
    EXPECT_FALSE(model->banner()->ok);
    EXPECT_TRUE(rows().empty());
    EXPECT_TRUE(keptFiles(state->pendingLabels().journal()).empty());
    EXPECT_EQ(requestEntries(), 1u);
    ASSERT_EQ(purchases().size(), 1u);

    makeRoom();
    startAgainAndLookUp();
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_FALSE(stored.front().transactionID.empty());
    EXPECT_EQ(stored.front().reference, "INV-1");
    const std::optional<std::string> label = log->zpl(stored.front().id);
    ASSERT_TRUE(label);
    EXPECT_THAT(*label, StartsWith("^XA"));
    // The label the first run printed.
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));
    EXPECT_EQ(requestEntries(), 0u);
    EXPECT_EQ(purchases().size(), 1u);
    // It was printed: the clerk is not sent to print it again.
    ASSERT_EQ(state->deskNotices().notices().size(), 1u);
    EXPECT_EQ(deskNotices().front(), label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-1)", true, true));
    EXPECT_TRUE(state->deskNotices().notices().front().ok);

    startAgainAndLookUp();
    EXPECT_EQ(rows().size(), 1u);
}

// With the disk full before the press the request never leaves, and the clerk is told why in
// plain words; once there is room, the same press buys.
TEST_F(BuyAndPrintFullDiskTest, BuyAndPrint_DiskFullBeforeThePress_NothingBoughtThenBoughtOnceThereIsRoom)
{
    domesticRated();
    fill();
    run(model->buyAndPrint());

    // In words: the hidden file it could not write is for support, in the error log.
    const std::string told = "The label for Ann Lee was not bought: Postwick cannot write to its data folder (the "
                             "disk is full). Free space, then buy again.";
    expectBanner(told, false);
    const std::string system = std::generic_category().message(ENOSPC);
    const auto logged = [&](const std::function<bool(const std::string&)>& says) {
        const auto& entries = errorLog->entries();
        return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) { return says(entry.detail); });
    };
    EXPECT_TRUE(waitUntil([&] { return logged([&](const std::string& line) { return line == told; }); }));
    EXPECT_TRUE(logged([&](const std::string& line) {
        return line.find("Ann Lee") != std::string::npos && line.find(system) != std::string::npos;
    }));
    EXPECT_TRUE(purchases().empty());
    EXPECT_TRUE(rows().empty());
    // Offered again at a fresh rate: nothing went to the carrier, but a rate is pressed once.
    EXPECT_TRUE(model->selectedRateID());

    makeRoom();
    run(model->buyAndPrint());
    expectBanner("Success!", true);
    EXPECT_EQ(purchases().size(), 1u);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(requestEntries(), 0u);
}

TEST_F(BuyAndPrintTest, Gate_EditsWhileBuying_TheLabelFollowsThePress)
{
    // A carrier click: the USPS label still reaches the Zebra queue and is recorded as USPS;
    // a second press meanwhile buys nothing.
    domesticRated();
    gate("/transactions*");
    QCoro::Task<> buying = model->buyAndPrint();
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /transactions/") == 1; }));
    run(model->buyAndPrint());
    model->switchCarrier(Carrier::Fedex);
    release();
    run(std::move(buying));
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    stores::ShipmentRecord row = latest();
    EXPECT_EQ(row.carrier, "USPS");
    const std::optional<std::string> label = log->zpl(row.id);
    ASSERT_TRUE(label);
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));
    EXPECT_TRUE(desktop.pdfPrinter.jobs().empty());
    expectBanner("Success!", true);

    // A hand-off and a typed weight belong to the next parcel and survive the reset.
    model->switchCarrier(Carrier::Usps);
    domesticRated();
    gate("/transactions*");
    buying = model->buyAndPrint();
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /transactions/") == 2; }));
    state->fillRecipient(otherContact());
    model->setWeightLb("5");
    release();
    run(std::move(buying));
    row = latest();
    EXPECT_THAT(row.recipient, StartsWith("ANN LEE, 12 Oak St"));
    EXPECT_EQ(row.weight, "2 lb 0.0 oz");
    EXPECT_EQ(row.reference, "INV-1");
    EXPECT_EQ(state->draftTo().name, "Bo Park");
    EXPECT_EQ(model->weightLb(), "5");
    EXPECT_EQ(model->descriptionText(), "");
}

TEST_F(BuyAndPrintTest, Gate_SignOutThroughTheWindowWhileBuying_TheLabelIsStillRecorded)
{
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    window.page()->model().setShipDate(std::chrono::system_clock::now());
    completeForm(window.page()->model());
    run(window.page()->model().fetchRates(false));
    ASSERT_TRUE(window.page()->model().selectedRateID());
    gate("/transactions*");
    window.press("buyPushButton");
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /transactions/") == 1; }));

    // The clerk signs out while the carrier holds the purchase; the next one starts on the
    // same recipient before the answer comes.
    const QPointer<NewLabelModel> handedOver = window.signOutAndIn();
    NewLabelView* next = window.page();
    ASSERT_NE(next, nullptr);
    state->setDraftTo(recipient());
    next->model().setWeightLb("3");
    release();

    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1 && !rows().front().transactionID.empty(); }));
    const stores::ShipmentRecord row = rows().front();
    EXPECT_EQ(row.recipient, "ANN LEE, " + recipient().oneLine());
    const std::optional<std::string> label = log->zpl(row.id);
    ASSERT_TRUE(label);
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    // The handed-over model is gone once done; the recipient it bought is not offered again, the
    // weight typed on the next page stays, and that page is told.
    ASSERT_TRUE(waitUntil([&] { return handedOver.isNull(); }));
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(state->draftTo(), ShippoAddress{});
    EXPECT_EQ(next->model().weightLb(), "3");
    ASSERT_EQ(deskNotices().size(), 1u);
    // Bought under no invoice: named by the time of its purchase, as its row is listed.
    EXPECT_THAT(deskNotices().front(), StartsWith("The label for Ann Lee (" +
                                                  mailinglog::MailingLogModel::formatDate(row.createdAt).toStdString() +
                                                  ") bought before Sign Out is recorded"));
    EXPECT_FALSE(next->model().busy());
}

TEST_F(BuyAndPrintTest, Gate_SignOutThroughTheWindowWhileValidating_NothingReachesTheNextPage)
{
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    state->setDraftTo(recipient());
    gate("/addresses*");
    window.press("validatePushButton");
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /addresses/") == 1; }));

    const QPointer<NewLabelModel> handedOver = window.signOutAndIn();
    NewLabelView* next = window.page();
    ASSERT_NE(next, nullptr);
    ShippoAddress typed = recipient();
    typed.street1 = "12 oak street";
    state->setDraftTo(typed);
    release();

    ASSERT_TRUE(waitUntil([&] { return handedOver.isNull(); }));
    QTest::qWait(50);
    EXPECT_EQ(state->draftTo(), typed);
    EXPECT_EQ(next->model().validationStatus(), "");
    EXPECT_FALSE(next->model().busy());
}

TEST_F(BuyAndPrintTest, PrintIntlInvoice_ViewerPrinterOrFailure)
{
    state->setDraftTo(abroad());
    const fs::path office = test::spooledJobsFolder("office");

    model->setDocumentQueue("");
    run(model->printIntlInvoice());
    ASSERT_EQ(desktop.fileOpener.opened().size(), 1u);
    std::ifstream opened(desktop.fileOpener.opened().front(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(opened), {}).substr(0, 4), "%PDF");
    EXPECT_EQ(model->invoiceOutcome(),
              (Banner{"Commercial invoice opened in Preview — set a document printer in Settings.", true}));

    model->setDocumentQueue(documentQueue);
    auto before = test::spooledJobs(office);
    run(model->printIntlInvoice());
    EXPECT_EQ(model->invoiceOutcome(), (Banner{"Commercial invoice sent to Office_Laser.", true}));
    EXPECT_TRUE(test::waitForNewSpooledJob(office, before));

    const std::size_t alertsBefore = alerts();
    model->setDocumentQueue("No_Such_Queue");
    run(model->printIntlInvoice());
    ASSERT_TRUE(model->invoiceOutcome());
    EXPECT_THAT(model->invoiceOutcome()->text, StartsWith("Invoice print failed: lpr failed: "));
    EXPECT_FALSE(model->invoiceOutcome()->ok);
    EXPECT_EQ(lastErrorContext(), "Commercial Invoice");

    // A viewer that opens nothing is no "opened in Preview".
    desktop.fileOpener.failFromNowOn();
    model->setDocumentQueue("");
    run(model->printIntlInvoice());
    ASSERT_EQ(desktop.fileOpener.opened().size(), 2u);
    EXPECT_EQ(model->invoiceOutcome(), (Banner{"Invoice print failed: Could not open " +
                                                   desktop.fileOpener.opened().back() + " in the default viewer.",
                                               false}));
    EXPECT_TRUE(waitUntil([&] { return errorLog->entries().size() == 2; }));
    EXPECT_EQ(lastErrorContext(), "Commercial Invoice");

    // An invoice that cannot be drawn goes nowhere.
    model->setInvoiceDrawer([](const printing::CommercialInvoice::Data&) { return std::nullopt; });
    run(model->printIntlInvoice());
    EXPECT_EQ(model->invoiceOutcome(),
              (Banner{"Invoice print failed: The commercial invoice could not be drawn.", false}));
    EXPECT_EQ(desktop.fileOpener.opened().size(), 2u);
    EXPECT_TRUE(waitUntil([&] { return errorLog->entries().size() == 3; }));
    EXPECT_EQ(alerts(), alertsBefore);
}

TEST_F(BuyAndPrintTest, PaperworkGetRates_InvoiceGoesBeforeTheRatesAndItsOutcomeStays)
{
    abroadRated(Carrier::Usps);
    const fs::path office = test::spooledJobsFolder("office");
    const auto before = test::spooledJobs(office);
    model->setShowIntlPaperwork(true);
    gate("/shipments*");
    QCoro::Task<> getRates = model->paperworkGetRates();
    ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /shipments/") == 2; }));
    // The rate request is held: the invoice reached the spooler before it.
    EXPECT_TRUE(test::waitForNewSpooledJob(office, before));
    EXPECT_FALSE(model->showIntlPaperwork());
    release();
    run(std::move(getRates));
    EXPECT_FALSE(model->rates().empty());
    EXPECT_EQ(model->invoiceOutcome(), (Banner{"Commercial invoice sent to Office_Laser.", true}));

    // A failed print is noted and logged; the rates still load.
    model->setDocumentQueue("No_Such_Queue");
    run(model->paperworkGetRates());
    EXPECT_EQ(carrierCount("POST /shipments/"), 3);
    ASSERT_TRUE(model->invoiceOutcome());
    EXPECT_FALSE(model->invoiceOutcome()->ok);
    EXPECT_EQ(lastErrorContext(), "Commercial Invoice");

    // Toggle off: no invoice, no outcome.
    model->setDocumentQueue("");
    model->setPrintInvoiceWithRates(false);
    run(model->paperworkGetRates());
    EXPECT_EQ(carrierCount("POST /shipments/"), 4);
    EXPECT_TRUE(desktop.fileOpener.opened().empty());
    EXPECT_EQ(model->invoiceOutcome(), std::nullopt);

    // A carrier switch and a hand-off clear an outcome.
    model->setPrintInvoiceWithRates(true);
    run(model->printIntlInvoice());
    ASSERT_TRUE(model->invoiceOutcome());
    state->fillRecipient(otherContact());
    EXPECT_EQ(model->invoiceOutcome(), std::nullopt);
    run(model->printIntlInvoice());
    model->switchCarrier(Carrier::Fedex);
    EXPECT_EQ(model->invoiceOutcome(), std::nullopt);
}

TEST_F(BuyAndPrintTest, EndToEnd_InvoiceHandOffToBoughtLabel)
{
    carrierControl("POST", "/__control/scenario", {{"validation", "corrected"}});
    postwick::portal::QuillonInvoice invoice;
    invoice.invoiceID = "Q-1042";
    invoice.buyerName = "Ann Lee";
    invoice.address = recipient();
    invoice.address.street1 = "12 Oak St Apt 4";
    state->fillFromInvoice(invoice);
    model->setDimLength("10");
    model->setDimWidth("6");
    model->setDimHeight("4");
    putOnScale(0, 40);

    // Keep the address as typed; the scale's 40 oz is weighed and the rates load.
    prompter.answerWith(0);
    run(model->validate());
    EXPECT_EQ(model->validationStatus(), "Valid ✓ (kept as typed)");
    EXPECT_EQ(model->weightLb(), "2");
    EXPECT_EQ(model->weightOz(), "8.0");
    ASSERT_TRUE(model->selectedRateID());

    run(model->buyAndPrint());
    expectBanner("Success!", true);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_THAT(stored.front().recipient, StartsWith("ANN LEE, 12 Oak St Apt 4, San Francisco CA 94117-"));
    EXPECT_EQ(stored.front().reference, "Q-1042");
    EXPECT_EQ(stored.front().weight, "2 lb 8.0 oz");
    const std::optional<std::string> label = log->zpl(stored.front().id);
    ASSERT_TRUE(label);
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));
    EXPECT_EQ(state->draftTo(), ShippoAddress{});
    EXPECT_EQ(model->reference(), "");
    EXPECT_EQ(model->weightLb(), "");
}

// A purchase whose program is killed while the carrier holds its request: the carrier then
// buys the label, or refuses; the next start asks it which, under the key of that mode.
class BuyAndPrintKilledBuyingTest : public BuyAndPrintTest {
protected:
    // A child buys at home from this test's stand-in, which holds the purchase until it is killed.
    void killWhileTheCarrierHoldsThePurchase()
    {
        // A start whose look-up has passed: only the new starts below look again.
        startAgainAndLookUp();
        gate("/transactions/");
        const fs::path childTemporary = dir / "child";
        fs::create_directories(childTemporary);
        const pid_t child =
            startChild("BuyAndPrintKilledChild.BuysUntilKilled", {buysHere(), "TMPDIR=" + childTemporary.string()});
        ASSERT_NE(child, 0);
        const bool held = carrierHolds(1);
        killChild(child);
        ASSERT_TRUE(held);
        ASSERT_TRUE(rows().empty());
    }

    // Whether the stand-in has taken the purchase the dead child sent (answered or refused).
    [[nodiscard]] bool purchaseTaken()
    {
        for (const auto& request : carrierRequests()) {
            if (request.value("method", "") == "POST" && request.value("path", "") == "/transactions/") {
                return true;
            }
        }
        return false;
    }

    // Error-log entries that say the dead program's label was not bought.
    [[nodiscard]] std::size_t notBoughtEntries()
    {
        QCoreApplication::processEvents();
        const auto& entries = errorLog->entries();
        return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
            return entry.context == "Buy & Print" && entry.detail.find("Ann Lee") != std::string::npos &&
                   entry.detail.find("was not bought") != std::string::npos;
        }));
    }

    // The look-ups of a rate the stand-in was asked, with the authorization each carried.
    [[nodiscard]] std::vector<std::string> rateLookUps()
    {
        std::vector<std::string> authorizations;
        for (const auto& request : carrierRequests()) {
            if (request.value("method", "") == "GET" && request.value("path", "").starts_with("/transactions") &&
                request.contains("query") && request["query"].contains("rate")) {
                authorizations.push_back(request.value("authorization", ""));
            }
        }
        return authorizations;
    }
};

TEST_F(BuyAndPrintKilledBuyingTest, BuyAndPrint_KilledWhileTheCarrierBuys_TheNextStartRecordsTheLabelOnce)
{
    killWhileTheCarrierHoldsThePurchase();
    release();
    ASSERT_TRUE(waitUntil([&] { return purchaseTaken(); }));
    const std::string rateId = purchases().front().value("rate", "");

    // A start that cannot reach the carrier keeps the purchase for a later look-up, and says so.
    carrierTransport.failNext("GET", "rate=", test::ScriptedHttpTransport::Failure::BeforeSending);
    startAgainAndLookUp();
    EXPECT_TRUE(rows().empty());
    stores::RequestedLabel left;
    left.rateId = rateId;
    left.recipientName = "Ann Lee";
    left.row.reference = "INV-1";
    EXPECT_EQ(deskNotices(), std::vector<std::string>{label::RequestedPurchase::unsettledNotice(
                                 left, label::RequestedPurchase::notAsked("Couldn't connect to server"))});
    EXPECT_EQ(requestEntries(), 1u);

    // Signing in asks again: the label is recorded as bought and not printed, and the page says so.
    QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
    ASSERT_TRUE(signInAndWait(state::testing::User, state::testing::Password, false));
    ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    const stores::ShipmentRecord& row = stored.front();
    EXPECT_FALSE(row.transactionID.empty());
    EXPECT_EQ(row.recipient, "ANN LEE, " + recipient().oneLine());
    EXPECT_EQ(row.reference, "INV-1");
    EXPECT_EQ(row.descriptionText, "Coins");
    EXPECT_EQ(row.weight, "2 lb 0.0 oz");
    EXPECT_EQ(row.services, "Signature Confirmation");
    EXPECT_EQ(row.carrier, "USPS");
    EXPECT_TRUE(row.testMode);
    EXPECT_FALSE(row.tracking.empty());
    const std::optional<std::string> label = log->zpl(row.id);
    ASSERT_TRUE(label);
    EXPECT_THAT(*label, StartsWith("^XA"));
    // What the desk was told of it gives way to the label found.
    EXPECT_EQ(deskNotices(),
              std::vector<std::string>{label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-1)")});
    EXPECT_EQ(requestEntries(), 0u);
    // Asked by the rate, under the test key it was bought with.
    const auto lookUps = rateLookUps();
    ASSERT_FALSE(lookUps.empty());
    EXPECT_THAT(lookUps.back(), HasSubstr("shippo_test_"));

    // Another start adds nothing and says nothing.
    startAgainAndLookUp();
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(deskNotices().size(), 1u);
    EXPECT_EQ(model->banner(), std::nullopt);
}

TEST_F(BuyAndPrintKilledBuyingTest, BuyAndPrint_KilledAndTheCarrierRefused_TheEntryGoesWithAnErrorLogEntry)
{
    killWhileTheCarrierHoldsThePurchase();
    carrierControl("POST", "/__control/faults",
                   {{"method", "POST"},
                    {"path", "/transactions/"},
                    {"status", 400},
                    {"body", {{"rate", {"Rate with supplied object_id not found."}}}},
                    {"times", 1}});
    release();
    ASSERT_TRUE(waitUntil([&] { return purchaseTaken(); }));

    // Soon after, the carrier may still be buying: the entry stays and nothing is said.
    startAgainAndLookUp();
    EXPECT_EQ(requestEntries(), 1u);
    EXPECT_EQ(notBoughtEntries(), 0u);

    // Once the purchase's limits are long past, nothing was bought: the entry goes, and says so.
    clock.advance(label::RequestedPurchase::settleTime + std::chrono::minutes(1));
    startAgainAndLookUp();
    EXPECT_TRUE(rows().empty());
    EXPECT_EQ(requestEntries(), 0u);
    ASSERT_TRUE(waitUntil([&] { return notBoughtEntries() == 1; }));
    // Said to the desk too, as a failure.
    ASSERT_EQ(state->deskNotices().notices().size(), 1u);
    EXPECT_THAT(deskNotices().front(), HasSubstr("was not bought"));
    EXPECT_FALSE(state->deskNotices().notices().front().ok);

    // It is said once.
    startAgainAndLookUp();
    EXPECT_EQ(notBoughtEntries(), 1u);
}

// Killed while the FedEx commercial invoice downloads: the row is stored with its label, nothing
// is printed. The next start asks for both documents, on the desk and in the error log; printing
// the label from My Mailing Log leaves the line asking for the invoice, which Customs Docs then
// prints, ending it. Both go through the print dialog to the tests' spooler; nothing is bought
// again.
TEST_F(BuyAndPrintThroughTheDialogTest, BuyAndPrint_KilledWhileTheFedexInvoiceDownloads_TheNextStartAsksForEachDocument)
{
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "*_invoice.pdf"}});
    const fs::path childTemporary = dir / "child";
    fs::create_directories(childTemporary);
    const pid_t child = startChild("BuyAndPrintKilledChild.BuysFedexAbroadUntilKilled",
                                   {buysHere(), "TMPDIR=" + childTemporary.string()});
    ASSERT_NE(child, 0);
    const bool held = carrierHolds(1);
    killChild(child);
    release();
    ASSERT_TRUE(held);

    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    const stores::ShipmentRecord row = stored.front();
    EXPECT_EQ(row.carrier, "FedEx");
    EXPECT_FALSE(row.transactionID.empty());
    EXPECT_FALSE(row.customsDocURL.empty());
    EXPECT_EQ(log->customsPDF(row.id), std::nullopt);
    const std::optional<std::string> label = log->zpl(row.id);
    ASSERT_TRUE(label);
    EXPECT_THAT(*label, StartsWith("%PDF"));

    model.reset();
    startAgain();
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    const std::string both = "The label and the FedEx commercial invoice for Marie Roy (invoice INV-7) are recorded "
                             "in My Mailing Log but may not be printed: Postwick closed while printing them. If they "
                             "did not come out, print them from My Mailing Log: the label with Reprint, the "
                             "commercial invoice with Customs Docs.";
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page) == std::vector<std::string>{both}; }))
        << ::testing::PrintToString(shownNotices(page));
    EXPECT_TRUE(waitUntil([&] { return !errorLog->entries().empty(); }));
    EXPECT_EQ(purchaseEntries(),
              std::vector<std::string>{
                  "The label and the FedEx commercial invoice for Marie Roy (invoice INV-7, transaction " +
                  row.transactionID +
                  ") are recorded in My Mailing Log but may not be printed: Postwick closed while printing them. If "
                  "they did not come out, print them from My Mailing Log: the label with Reprint, the commercial "
                  "invoice with Customs Docs."});

    const fs::path office = test::spooledJobsFolder(documentQueueFolder);
    auto known = test::spooledJobs(office);
    MailingLogTab tab(*this, page);
    ASSERT_TRUE(tab.ready());
    ASSERT_TRUE(tab.lists(1));
    tab.select(row);
    tab.press("reprintPushButton");
    ASSERT_TRUE(test::printThroughTheDialog(QString::fromStdString(documentQueue))) << "label";
    ASSERT_TRUE(tab.waitForStatus(QStringLiteral("Label sent to the printer."))) << tab.status();
    const auto labelJob = test::waitForNewSpooledJob(office, known, std::chrono::seconds(60));
    ASSERT_TRUE(labelJob);
    known.insert(*labelJob);
    const std::string invoiceLeft = "The FedEx commercial invoice for Marie Roy (invoice INV-7) may not be printed: "
                                    "Postwick closed while printing it. If it did not come out, print it from My "
                                    "Mailing Log with Customs Docs.";
    EXPECT_EQ(shownNotices(page), std::vector<std::string>{invoiceLeft});

    tab.press("customsDocsPushButton");
    ASSERT_TRUE(test::printThroughTheDialog(QString::fromStdString(documentQueue))) << "invoice";
    ASSERT_TRUE(tab.waitForStatus(QStringLiteral("Customs docs sent to the printer."))) << tab.status();
    EXPECT_TRUE(test::waitForNewSpooledJob(office, known, std::chrono::seconds(60)));
    EXPECT_TRUE(log->customsPDF(row.id));
    tab.leave();
    EXPECT_THAT(shownNotices(page), ::testing::IsEmpty());
    EXPECT_EQ(purchases().size(), 1u);
    EXPECT_EQ(rows().size(), 1u);
    EXPECT_EQ(requestEntries(), 0u);
}

// The carrier buys and its answer is lost on the way back (the connection reset): the rate is
// withdrawn while Postwick looks the purchase up, which finds the label; it is recorded and
// printed as Buy & Print would have, and nothing can buy that rate a second time.
TEST_F(BuyAndPrintTest, BuyAndPrint_AnswerLostAfterTheCarrierBought_FoundRecordedAndPrintedOnce)
{
    domesticRated();
    const std::string bought = *model->selectedRateID();
    carrierControl("POST", "/__control/faults",
                   {{"method", "POST"}, {"path", "/transactions/"}, {"after", true}, {"reset", true}, {"times", 1}});
    // Whether the page still offered the rate while it said it was checking.
    std::optional<bool> offeredWhileChecking;
    const auto watch = QObject::connect(model.get(), &NewLabelModel::bannerChanged, [&] {
        if (model->banner() && model->banner()->text == label::RequestedPurchase::checkingText("Ann Lee")) {
            offeredWhileChecking =
                model->selectedRateID().has_value() ||
                std::any_of(model->rates().begin(), model->rates().end(),
                            [&](const shipping::ShippoRate& rate) { return rate.objectId == bought; });
        }
    });
    const std::size_t alertsBefore = alerts();
    run(model->buyAndPrint());
    QObject::disconnect(watch);

    EXPECT_EQ(offeredWhileChecking, false);
    EXPECT_EQ(purchases().size(), 1u);
    const auto stored = rows();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.front().reference, "INV-1");
    const std::optional<std::string> label = log->zpl(stored.front().id);
    ASSERT_TRUE(label) << (model->banner() ? model->banner()->text : "");
    EXPECT_TRUE(
        test::waitForSpooledJob(test::spooledJobsFolder("zebra"), printing::LabelPrinter::preparedZPL(*label, true)));
    expectBanner("Success!", true);
    // The lost answer is in the error log, and after it what became of the label; no alert
    // stood in front of the outcome.
    EXPECT_EQ(lastErrorContext(), "Buy & Print");
    ASSERT_TRUE(waitUntil([&] { return errorLog->entries().size() >= 2; }));
    EXPECT_THAT(errorLog->entries().at(1).detail, HasSubstr("reset"));
    EXPECT_THAT(errorLog->entries().front().detail, HasSubstr("was found at the carrier"));
    EXPECT_EQ(alerts(), alertsBefore);
    EXPECT_TRUE(waitUntil([&] { return requestEntries() == 0; }));

    // Nothing on the page buys it again.
    EXPECT_TRUE(model->rates().empty());
    run(model->buyAndPrint());
    EXPECT_EQ(purchases().size(), 1u);
    EXPECT_EQ(rows().size(), 1u);
}

// The page moved on to the next parcel while the look-up ran: the label found is recorded, not
// printed, and the page says where to print it, in the words of this run.
TEST_F(BuyAndPrintTest, BuyAndPrint_AnswerLostAndThePageMovedOn_RecordedAndToldWhereToPrintIt)
{
    domesticRated();
    carrierControl("POST", "/__control/faults",
                   {{"method", "POST"}, {"path", "/transactions/"}, {"after", true}, {"reset", true}, {"times", 1}});
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/transactions"}});
    QCoro::Task<> buying = model->buyAndPrint();
    // The look-up's list request waits at the gate; the page's loop keeps turning meanwhile.
    httplib::Client control("127.0.0.1", sandbox.port("carrier-api"));
    ASSERT_TRUE(waitUntil([&] {
        const auto stats = control.Get("/__control/stats");
        return stats && stats->status == 200 && nlohmann::json::parse(stats->body).value("held", 0) >= 1;
    }));
    ShippoAddress next = recipient();
    next.name = "Bo Park";
    state->setDraftTo(next);
    model->setReference("INV-2");
    release();
    run(std::move(buying));

    // Recorded by the look-up, once the purchase has ended.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1; }));
    const auto stored = rows();
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_THAT(stored.front().recipient, StartsWith("ANN LEE, "));
    EXPECT_EQ(state->draftTo().name, "Bo Park");
    ASSERT_TRUE(waitUntil([&] { return !deskNotices().empty(); }));
    // Named by the invoice it was bought under, not the one the page moved on to.
    EXPECT_EQ(stored.front().reference, "INV-1");
    EXPECT_EQ(deskNotices(),
              std::vector<std::string>{label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-1)", false)});
    EXPECT_THAT(deskNotices().front(), ::testing::Not(HasSubstr("closed")));
    EXPECT_TRUE(waitUntil([&] { return requestEntries() == 0; }));
}

// The answer is lost and the carrier bought nothing (a 502 before buying), or refused: the
// page says so once the carrier's list says it, and offers the rate again. "Not bought" a minute
// after the failure is said before the list has settled: the entry stays for the look-ups.
TEST_F(BuyAndPrintTest, BuyAndPrint_AnswerLostAndNothingBought_SaidWhenSettledAndFreshRatesOffered)
{
    struct Case {
        std::string what;
        nlohmann::json scenario;
        nlohmann::json fault;
        std::string banner;
        // Looked up until the list settled, a minute after the failure.
        bool lookedUpAMinute;
        // The entry stays until the carrier's list has settled.
        std::size_t entriesLeft;
    };
    const std::vector<Case> cases{
        {"502 before buying",
         {{"purchase", "success"}},
         {{"method", "POST"}, {"path", "/transactions/"}, {"status", 502}, {"body", "bad gateway"}, {"times", 1}},
         "The label for Ann Lee was not bought — you can buy it again.",
         true,
         1},
        {"refused, the answer reset",
         {{"purchase", "error"}},
         {{"method", "POST"}, {"path", "/transactions/"}, {"after", true}, {"reset", true}, {"times", 1}},
         "The label for Ann Lee was not bought: The selected shipment date must be within 7 days of today.",
         false,
         0},
    };
    for (const Case& c : cases) {
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        carrierControl("POST", "/__control/scenario", c.scenario);
        carrierControl("POST", "/__control/faults", c.fault);
        domesticRated();
        const std::vector<shipping::ShippoRate> listed = model->rates();
        const std::string selected = model->selectedRateID().value_or("");
        const std::size_t pausesBefore = sleeper.pauses().size();
        const std::size_t rowsBefore = rows().size();
        const std::size_t entriesBefore = requestEntries();
        run(model->buyAndPrint());

        EXPECT_EQ(rows().size(), rowsBefore) << c.what;
        EXPECT_EQ(carrierCount("POST /transactions/"), 1) << c.what;
        expectBanner(c.banner, false);
        expectFreshRates(listed, selected, c.what);
        EXPECT_TRUE(waitUntil([&] { return requestEntries() == entriesBefore + c.entriesLeft; })) << c.what;
        const auto pauses = sleeper.pauses();
        const std::vector<std::chrono::milliseconds> paused(pauses.begin() + static_cast<std::ptrdiff_t>(pausesBefore),
                                                            pauses.end());
        const auto& backOff = state::LabelRecovery::checkPauses;
        if (c.lookedUpAMinute) {
            EXPECT_EQ(paused, std::vector<std::chrono::milliseconds>(backOff.begin(), backOff.end())) << c.what;
            EXPECT_EQ(rateLookUpCount(), static_cast<int>(backOff.size())) << c.what;
        }
        else {
            EXPECT_EQ(rateLookUpCount(), 1) << c.what;
        }

        // Bought now, once.
        carrierControl("POST", "/__control/scenario", {{"purchase", "success"}});
        run(model->buyAndPrint());
        EXPECT_EQ(rows().size(), rowsBefore + 1) << c.what;
        EXPECT_EQ(carrierCount("POST /transactions/"), 2) << c.what;
    }
}

// What the start-up look-up finds for purchases an earlier run left unrecorded: each ends in a
// row or in words that last, and what cannot be settled stays and is said once.
class LabelRecoveryRoadTest : public BuyAndPrintTest {
protected:
    explicit LabelRecoveryRoadTest(const std::optional<std::filesystem::path>& dataHome = std::nullopt)
        : BuyAndPrintTest({}, dataHome)
    {
    }

    // The journal entry of a purchase of rate `rateId` that a dead run sent with `token`.
    void leftByAnEarlierRun(const std::string& rateId, const std::string& token, const std::string& reference = "INV-9",
                            const std::string& name = "Ann Lee", bool printed = false)
    {
        stores::RequestedLabel entry;
        entry.rateId = rateId;
        entry.printed = printed;
        entry.recipientName = name;
        entry.keyFingerprint = shipping::ShippoKeys::fingerprint(token);
        entry.row.createdAt = clock.now();
        entry.row.recipient = text::asciiUpper(name) + ", 12 Oak St";
        entry.row.reference = reference;
        entry.row.testMode = shipping::ShippoKeys::isTestToken(token);
        const stores::PendingLabelJournal& journal = state->pendingLabels().journal();
        journal.writeRequest(journal.newRequest(entry));
    }

    // What leftByAnEarlierRun writes, as the words about it read it.
    [[nodiscard]] static stores::RequestedLabel leftEntry(const std::string& rateId)
    {
        stores::RequestedLabel entry;
        entry.rateId = rateId;
        entry.recipientName = "Ann Lee";
        entry.row.reference = "INV-9";
        return entry;
    }

    // The held requests at the stand-in's gates, once at least `count` wait.
    [[nodiscard]] bool listHeld(int count)
    {
        httplib::Client control("127.0.0.1", sandbox.port("carrier-api"));
        return waitUntil([&] {
            const auto stats = control.Get("/__control/stats");
            return stats && stats->status == 200 && nlohmann::json::parse(stats->body).value("held", 0) >= count;
        });
    }

    // The clerk rates the parcel of the entries ("INV-9") afresh and presses Buy & Print.
    void buyTheParcel()
    {
        model->setShipDate(std::chrono::system_clock::now());
        domesticRated();
        model->setReference("INV-9");
        run(model->buyAndPrint());
    }

    void dropEntries()
    {
        std::vector<stores::PendingLabelJournal::DamagedRequest> damaged;
        for (const auto& entry : state->pendingLabels().journal().requests(damaged)) {
            state->pendingLabels().journal().dropRequest(entry);
        }
    }

    // The error-log entries of the look-ups that name the recipient, once delivered.
    [[nodiscard]] std::vector<std::string> recipientEntries()
    {
        QCoreApplication::processEvents();
        std::vector<std::string> details;
        for (const auto& entry : errorLog->entries()) {
            if (entry.context == "Buy & Print" && entry.detail.find("Ann Lee") != std::string::npos) {
                details.push_back(entry.detail);
            }
        }
        return details;
    }
};

TEST_F(LabelRecoveryRoadTest, Start_WhatTheCarrierSays_RecordedOrSettledAndSaid)
{
    const std::string documents = config.apiRoot + "documents/";
    struct Case {
        std::string what;
        nlohmann::json transaction; // of the entry's rate; null: none; an array: each, oldest first
        std::string token;          // the buying token
        std::chrono::minutes later; // from the purchase to the start
        // Outcomes.
        std::size_t rows;
        bool withLabel;
        bool entryStays;
        std::vector<std::string> said; // the entries' texts, in part
        // What the desk is told, green only for good news.
        label::Purchase::Outcome notice;
    };
    const std::vector<Case> cases{
        {"found, its label link gone",
         {{"status", "SUCCESS"}, {"label_url", documents + "gone.zpl"}},
         state::testing::TestToken,
         std::chrono::minutes(1),
         1,
         false,
         false,
         {"bought before Postwick closed was found at the carrier and recorded", "could not be downloaded"},
         label::Purchase::Outcome{label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-9)"), false}},
        {"found in lower case, with its label",
         {{"status", "success"}, {"label_url", documents + "label.zpl"}},
         state::testing::TestToken,
         std::chrono::minutes(1),
         1,
         true,
         false,
         {"print it from My Mailing Log"},
         label::Purchase::Outcome{label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-9)"), false}},
        {"refused: settled at once",
         {{"status", "ERROR"},
          {"messages", {{{"source", "USPS"}, {"text", "Hard: Missing or invalid shipper number"}}}}},
         state::testing::TestToken,
         std::chrono::minutes(1),
         0,
         false,
         false,
         {"The label for Ann Lee (invoice INV-9) was not bought: Hard: Missing or invalid shipper number."},
         label::Purchase::Outcome{
             "The label for Ann Lee (invoice INV-9) was not bought: Hard: Missing or invalid shipper number.", false}},
        {"listed twice, as refused first, then as bought: found",
         nlohmann::json::array({{{"object_id", "t-twice"},
                                 {"object_created", "2026-06-15T12:00:00Z"},
                                 {"label_url", documents + "label.zpl"}},
                                {{"object_id", "t-twice"},
                                 {"object_created", "2026-06-15T12:00:05Z"},
                                 {"status", "ERROR"},
                                 {"messages", {{{"source", "USPS"}, {"text", "Hard: try again"}}}}}}),
         state::testing::TestToken,
         std::chrono::minutes(1),
         1,
         true,
         false,
         {"print it from My Mailing Log"},
         label::Purchase::Outcome{label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-9)"), false}},
        {"refunded since: no printable row",
         {{"status", "REFUNDED"}},
         state::testing::TestToken,
         std::chrono::minutes(1),
         0,
         false,
         false,
         {"REFUNDED at the carrier"},
         label::Purchase::Outcome{"The label for Ann Lee (invoice INV-9) was bought but is refunded at the carrier, so "
                                  "there is no label to print. Buy it "
                                  "again if it is still to go.",
                                  false}},
        {"queued for good",
         {{"status", "QUEUED"}},
         state::testing::TestToken,
         std::chrono::minutes(61),
         0,
         false,
         true,
         {"still being bought"},
         label::Purchase::Outcome{label::RequestedPurchase::stuckNotice(leftEntry("rate5")), false}},
        {"the buying key is gone",
         nullptr,
         "shippo_test_0000000000000000000000000000000000000000",
         std::chrono::minutes(61),
         0,
         false,
         true,
         {"could not be checked"},
         label::Purchase::Outcome{label::RequestedPurchase::uncheckedNotice(leftEntry("rate6")), false}},
        {"still being bought within the hour: not settled yet",
         {{"status", "QUEUED"}},
         state::testing::TestToken,
         std::chrono::minutes(1),
         0,
         false,
         true,
         {"may already be bought", "the carrier is still buying it"},
         label::Purchase::Outcome{
             label::RequestedPurchase::unsettledNotice(leftEntry("rate7"), "the carrier is still buying it"), false}},
        {"nothing listed within the hour: not settled yet",
         nullptr,
         state::testing::TestToken,
         std::chrono::minutes(1),
         0,
         false,
         true,
         {"may already be bought", "the carrier has not listed it yet"},
         label::Purchase::Outcome{
             label::RequestedPurchase::unsettledNotice(leftEntry("rate8"), "the carrier has not listed it yet"),
             false}},
    };
    for (const Case& c : cases) {
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        carrierControl("POST", "/__control/faults",
                       {{"method", "GET"}, {"path", "/documents/gone.zpl"}, {"status", 404}, {"body", "gone"}});
        const std::string rateId = "rate" + std::to_string(&c - cases.data());
        if (!c.transaction.is_null()) {
            nlohmann::json seeded = c.transaction.is_array() ? c.transaction : nlohmann::json::array({c.transaction});
            for (nlohmann::json& copy : seeded) {
                copy["rate"] = rateId;
            }
            carrierControl("POST", "/__control/transactions", seeded);
        }
        const std::size_t rowsBefore = rows().size();
        const std::size_t saidBefore = recipientEntries().size();
        leftByAnEarlierRun(rateId, c.token);
        clock.advance(c.later);
        startAgainAndLookUp();

        ASSERT_EQ(rows().size(), rowsBefore + c.rows) << c.what;
        if (c.rows == 1) {
            const stores::ShipmentRecord row = latest();
            EXPECT_EQ(row.reference, "INV-9") << c.what;
            EXPECT_EQ(log->zpl(row.id).has_value(), c.withLabel) << c.what;
        }
        EXPECT_EQ(requestEntries(), c.entryStays ? 1u : 0u) << c.what;
        ASSERT_TRUE(waitUntil([&] { return recipientEntries().size() == saidBefore + 1; }))
            << c.what << ": " << recipientEntries().size() - saidBefore;
        for (const std::string& part : c.said) {
            EXPECT_THAT(recipientEntries().front(), HasSubstr(part)) << c.what;
        }
        // One line for the purchase, kept under its rate; the form's banner is the form's own.
        const std::vector<stores::DeskNotice> told = state->deskNotices().notices();
        ASSERT_EQ(told.size(), 1u) << c.what;
        EXPECT_EQ(std::tie(told.front().key, told.front().text, told.front().ok),
                  std::tie(rateId, c.notice.text, c.notice.ok))
            << c.what;
        EXPECT_EQ(model->banner(), std::nullopt) << c.what;
        // A next start adds nothing, and says nothing again.
        startAgainAndLookUp();
        EXPECT_EQ(rows().size(), rowsBefore + c.rows) << c.what;
        EXPECT_EQ(recipientEntries().size(), saidBefore + 1) << c.what;
        EXPECT_EQ(state->deskNotices().notices(), told) << c.what;
        state->deskNotices().close(rateId);
        if (c.entryStays) {
            dropEntries();
        }
    }
}

// An earlier run's purchase of the parcel: Buy & Print of that parcel refuses while the carrier
// can still be asked about it and has not answered, however long ago it was bought, and says so
// by name at once; it buys only once an entry that can no longer be checked (its buying key gone,
// no key of its mode left, its list refused for good) has been said by name.
TEST_F(LabelRecoveryRoadTest, BuyAndPrint_ParcelOfAnEarlierRunsEntry_RefusedUntilTheCarrierSaysOrItIsSaidUncheckable)
{
    const std::string liveToken = "shippo_live_0000000000000000000000000000000000000000";
    const std::string answered503 =
        label::RequestedPurchase::notAsked("the carrier answered HTTP 503 without saying why");
    const std::string timedOut = label::RequestedPurchase::notAsked("Shippo rejected the request (408).");
    const std::string refused401 = label::RequestedPurchase::listRefused("Shippo rejected the request (401).");
    struct Case {
        std::string what;
        std::string token;
        // What the carrier lists of the rate at the start ("" nothing), and the list's fault.
        std::string status;
        nlohmann::json fault;
        // What the error log and the desk are told at the start, before the press.
        std::string logged;
        std::string said;
        bool boughtAtOnce;
        // Let go, then its label turns up at the carrier (another key of its mode can list it).
        bool foundLater = false;
    };
    const std::vector<Case> cases{
        {"the list does not answer at the start, past the settle hour",
         state::testing::TestToken,
         "SUCCESS",
         {{"method", "GET"}, {"path", "/transactions"}, {"status", 503}},
         label::RequestedPurchase::unsettledText(leftEntry("rate0"), answered503),
         label::RequestedPurchase::unsettledNotice(leftEntry("rate0"), answered503),
         false},
        {"still being bought past the settle hour", state::testing::TestToken, "QUEUED", nullptr,
         label::RequestedPurchase::stuckText(leftEntry("rate1")),
         label::RequestedPurchase::stuckNotice(leftEntry("rate1")), false},
        {"the list times out (408): it may answer later",
         state::testing::TestToken,
         "SUCCESS",
         {{"method", "GET"}, {"path", "/transactions"}, {"status", 408}, {"body", "Request Timeout"}},
         label::RequestedPurchase::unsettledText(leftEntry("rate2"), timedOut),
         label::RequestedPurchase::unsettledNotice(leftEntry("rate2"), timedOut),
         false},
        {"the buying key is gone", "shippo_test_0000000000000000000000000000000000000000", "", nullptr,
         label::RequestedPurchase::uncheckedText(leftEntry("rate3")),
         label::RequestedPurchase::uncheckedNotice(leftEntry("rate3")), true, true},
        {"no key of its mode is left (bought live, the desk has a test key only)", liveToken, "", nullptr,
         label::RequestedPurchase::uncheckedText(leftEntry("rate4"), label::RequestedPurchase::noKeyOfMode(false)),
         label::RequestedPurchase::uncheckedNotice(leftEntry("rate4"), label::RequestedPurchase::noKeyOfMode(false)),
         true},
        {"the list is refused for good",
         state::testing::TestToken,
         "SUCCESS",
         {{"method", "GET"}, {"path", "/transactions"}, {"status", 401}, {"body", "Invalid token"}},
         label::RequestedPurchase::uncheckedText(leftEntry("rate5"), refused401),
         label::RequestedPurchase::uncheckedNotice(leftEntry("rate5"), refused401),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        const std::size_t rowsBefore = rows().size();
        const std::size_t saidBefore = recipientEntries().size();
        const std::string rateId = "rate" + std::to_string(&c - cases.data());
        if (!c.status.empty()) {
            carrierControl(
                "POST", "/__control/transactions",
                nlohmann::json::array(
                    {{{"rate", rateId}, {"status", c.status}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
        }
        leftByAnEarlierRun(rateId, c.token);
        clock.advance(label::RequestedPurchase::settleTime + std::chrono::minutes(1));
        if (!c.fault.is_null()) {
            carrierControl("POST", "/__control/faults", c.fault);
        }
        startAgainAndLookUp();
        // Said by name to the desk and in the error log, once.
        ASSERT_EQ(state->deskNotices().notices().size(), 1u);
        const stores::DeskNotice& said = state->deskNotices().notices().front();
        EXPECT_EQ(std::make_tuple(said.key, said.text, said.ok), std::make_tuple(rateId, c.said, false));
        ASSERT_EQ(recipientEntries().size(), saidBefore + 1);
        EXPECT_EQ(recipientEntries().front(), c.logged);
        {
            QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
            (void)state->labelRecovery().lookUp();
            ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
        }
        EXPECT_EQ(recipientEntries().size(), saidBefore + 1);
        // The next clerk at the desk finds it there still, said once; and so does the next start.
        ASSERT_TRUE(signInAndWait(state::testing::User, state::testing::Password, false));
        state->signOut();
        startAgainAndLookUp();
        {
            QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
            ASSERT_TRUE(signInAndWait(state::testing::User, state::testing::Password, false));
            ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
        }
        EXPECT_EQ(deskNotices(), std::vector<std::string>{c.said});
        EXPECT_EQ(recipientEntries().size(), saidBefore + 1);

        buyTheParcel();
        if (c.boughtAtOnce) {
            expectBanner("Success!", true);
            EXPECT_EQ(carrierCount("POST /transactions/"), 1);
            // Let go for good: a next start does not hold the parcel, not even while the carrier's
            // list of it has not answered yet, and does not say it again.
            carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/transactions"}});
            model.reset();
            startAgain();
            {
                QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
                model = std::make_unique<NewLabelModel>(*state);
                buyTheParcel();
                expectBanner("Success!", true);
                EXPECT_EQ(carrierCount("POST /transactions/"), 2);
                release();
                ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
            }
            carrierControl("POST", "/__control/reset", nlohmann::json::object());
            if (!c.fault.is_null()) {
                carrierControl("POST", "/__control/faults", c.fault);
            }
            EXPECT_EQ(recipientEntries().size(), saidBefore + 1);
            EXPECT_EQ(deskNotices(), std::vector<std::string>{c.said});
            if (c.foundLater) {
                // Still looked up, quietly: the label found is recorded and said as a second one.
                carrierControl(
                    "POST", "/__control/transactions",
                    nlohmann::json::array({{{"rate", rateId}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
                QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
                (void)state->labelRecovery().lookUp();
                ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
                EXPECT_EQ(rows().size(), rowsBefore + 3);
                ASSERT_EQ(deskNotices().size(), 1u);
                EXPECT_THAT(deskNotices().front(),
                            StartsWith("The label for Ann Lee (invoice INV-9) was bought after all"));
                EXPECT_THAT(deskNotices().front(), HasSubstr("If you bought it again, refund one"));
                EXPECT_THAT(recipientEntries().front(), HasSubstr("it could not be checked: if it was bought again"));
                EXPECT_EQ(requestEntries(), 0u);
            }
            state->deskNotices().close(rateId);
            dropEntries();
            continue;
        }
        expectBanner(label::HandedOverPurchase::stillAsking("Ann Lee"), false);
        EXPECT_EQ(carrierCount("POST /transactions/"), 0);
        EXPECT_EQ(rows().size(), rowsBefore);

        // The list answers: the earlier label is recorded and said, and the parcel leaves the page.
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        carrierControl(
            "POST", "/__control/transactions",
            nlohmann::json::array({{{"rate", rateId}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
        QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
        (void)state->labelRecovery().lookUp();
        ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
        EXPECT_EQ(rows().size(), rowsBefore + 1);
        EXPECT_EQ(requestEntries(), 0u);
        EXPECT_THAT(recipientEntries().front(), HasSubstr("bought before Postwick closed was found"));
        // The newer word takes the older one's place.
        EXPECT_EQ(deskNotices(),
                  std::vector<std::string>{label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-9)")});
        EXPECT_EQ(carrierCount("POST /transactions/"), 0);
        state->deskNotices().close(rateId);
    }
}

// Two purchases an earlier run left, the first one's list slow to answer: both parcels are held
// from the start, before the carrier is asked about either, and each label ends in one row.
TEST_F(LabelRecoveryRoadTest, Start_TwoEntriesTheFirstListSlow_NeitherParcelIsBoughtAgain)
{
    for (const std::string rateId : {"rate-a", "rate-b"}) {
        carrierControl(
            "POST", "/__control/transactions",
            nlohmann::json::array({{{"rate", rateId}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
    }
    leftByAnEarlierRun("rate-a", state::testing::TestToken, "INV-A");
    leftByAnEarlierRun("rate-b", state::testing::TestToken, "INV-B");
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/transactions"}});
    model.reset();
    startAgain();
    model = std::make_unique<NewLabelModel>(*state);
    model->setShipDate(std::chrono::system_clock::now());
    QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
    ASSERT_TRUE(listHeld(1));
    for (const std::string reference : {"INV-A", "INV-B"}) {
        domesticRated();
        model->setReference(reference);
        run(model->buyAndPrint());
        expectBanner(label::HandedOverPurchase::stillAsking("Ann Lee"), false);
    }
    EXPECT_EQ(carrierCount("POST /transactions/"), 0);
    release();
    ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
    std::vector<std::string> references;
    for (const stores::ShipmentRecord& row : rows()) {
        references.push_back(row.reference);
    }
    EXPECT_THAT(references, ::testing::UnorderedElementsAre("INV-A", "INV-B"));
    EXPECT_EQ(requestEntries(), 0u);
    EXPECT_EQ(carrierCount("POST /transactions/"), 0);
}

// Two purchases a killed run left: the first one's label is found, then the second one's while
// its parcel is on the form. Each is said on its own line (the second in place of what was said of
// it before), and both lines last through the clerk's work on the next parcel.
TEST_F(LabelRecoveryRoadTest, Start_TwoLabelsFoundOneWhileOnTheForm_BothLinesLastThroughTheNextPurchase)
{
    const auto listLabel = [this](const std::string& rateId) {
        carrierControl(
            "POST", "/__control/transactions",
            nlohmann::json::array({{{"rate", rateId}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
    };
    listLabel("rate-a");
    leftByAnEarlierRun("rate-a", state::testing::TestToken, "INV-A", "Ann Lee");
    leftByAnEarlierRun("rate-b", state::testing::TestToken, "INV-B", "Bo Park");
    model.reset();
    startAgain();
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    NewLabelModel& form = page.model();
    form.setZebraQueue(zebraQueue);
    const std::string foundA = label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-A)");
    const std::string foundB = label::RequestedPurchase::foundNotice("Bo Park (invoice INV-B)");
    // Its line, and one that the second is not settled yet, in the order the look-up met them.
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 1 && shownNotices(page).size() == 2; }));
    EXPECT_THAT(shownNotices(page), ::testing::Contains(foundA));

    // The second parcel is on the form when its label turns up.
    ShippoAddress bo = recipient();
    bo.name = "Bo Park";
    state->setDraftTo(bo);
    form.setReference("INV-B");
    listLabel("rate-b");
    (void)state->labelRecovery().lookUp();
    ASSERT_TRUE(waitUntil([&] { return rows().size() == 2 && requestEntries() == 0; }));
    const auto found = ::testing::UnorderedElementsAre(foundA, foundB);
    ASSERT_TRUE(waitUntil([&] { return ::testing::Matches(found)(shownNotices(page)); }))
        << ::testing::PrintToString(shownNotices(page));
    // Its parcel left the form.
    EXPECT_EQ(form.reference(), "");

    // The clerk validates and buys the next parcel through the page.
    form.setShipDate(std::chrono::system_clock::now());
    completeForm(form);
    ShippoAddress cy = recipient();
    cy.name = "Cy Dunn";
    state->setDraftTo(cy);
    window.press("validatePushButton");
    ASSERT_TRUE(waitUntil([&] { return !form.busy() && form.selectedRateID().has_value(); }))
        << (form.banner() ? form.banner()->text : "");
    window.press("buyPushButton");
    ASSERT_TRUE(waitUntil([&] { return !form.busy() && form.banner().has_value(); }));
    EXPECT_EQ(form.banner()->text, "Success!");
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_EQ(rows().size(), 3u);
    EXPECT_THAT(shownNotices(page), found);
    keepPicture(page, QStringLiteral("two-labels-found"));
}

// Labels an earlier run left for one recipient, found by the start's look-up: under two invoices,
// and a second under the first invoice bought five minutes later. Each line names its invoice;
// the two of one invoice also name the time of their purchase, as My Mailing Log lists their
// rows, so no two lines read alike.
class FoundForOneRecipientTest : public LabelRecoveryRoadTest {
protected:
    struct Left {
        std::string rateId;
        std::string reference;
    };
    const std::vector<Left> left{{"rate-1", "INV-1"}, {"rate-2", "INV-2"}, {"rate-1b", "INV-1"}, {"rate-3", "INV-3"}};

    // Each entry left and its label listed; the clock moves on between the purchases of INV-1.
    void leaveAndList()
    {
        nlohmann::json listed = nlohmann::json::array();
        for (const Left& entry : left) {
            if (entry.rateId == "rate-1b") {
                clock.advance(std::chrono::minutes(5));
            }
            leftByAnEarlierRun(entry.rateId, state::testing::TestToken, entry.reference, "Grace Hopper");
            listed.push_back({{"rate", entry.rateId}, {"label_url", config.apiRoot + "documents/label.zpl"}});
        }
        carrierControl("POST", "/__control/transactions", listed);
    }

    // A label an earlier run recorded and sent to the printer, ended before the spooler had it:
    // its row is stored and its entry left, so the start says it may not be printed.
    void leaveCutPrint(const std::string& reference)
    {
        stores::RequestedLabel entry;
        entry.rateId = "rate-cut";
        entry.recipientName = "Grace Hopper";
        entry.keyFingerprint = shipping::ShippoKeys::fingerprint(state::testing::TestToken);
        entry.row = stores::ShipmentRecord::newRecord(clock);
        entry.row.recipient = "GRACE HOPPER, 12 Oak St";
        entry.row.reference = reference;
        entry.row.testMode = true;
        entry.row.transactionID = "t-cut";
        entry.row.tracking = "9400100000000000000099";
        entry.row.zpl = "^XA^FDcut^FS^XZ";
        entry.recorded = true;
        const stores::PendingLabelJournal& journal = state->pendingLabels().journal();
        journal.writeRequest(journal.newRequest(entry));
        log->insert(entry.row, true);
    }

    [[nodiscard]] std::optional<stores::ShipmentRecord> rowOf(const std::string& reference, std::size_t nth = 0)
    {
        std::vector<stores::ShipmentRecord> found;
        for (const stores::ShipmentRecord& row : rows()) {
            if (row.reference == reference) {
                found.push_back(row);
            }
        }
        std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
        return nth < found.size() ? std::optional(found[nth]) : std::nullopt;
    }

    // The line about a row, as the desk keeps it.
    [[nodiscard]] std::optional<std::string> lineOf(const stores::ShipmentRecord& row) const
    {
        for (const stores::DeskNotice& notice : state->deskNotices().notices()) {
            if (notice.row == row.transactionID) {
                return notice.text;
            }
        }
        return std::nullopt;
    }
};

TEST_F(FoundForOneRecipientTest, Start_LabelsForOneRecipient_EachLineNamesItsInvoiceAndTwinsTheirTime)
{
    leaveAndList();
    model.reset();
    startAgain();
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return rows().size() == left.size() && shownNotices(*window.page()).size() == 4; }))
        << ::testing::PrintToString(shownNotices(*window.page()));
    const std::vector<std::string> shown = shownNotices(*window.page());
    const auto time = [](const stores::ShipmentRecord& row) {
        return mailinglog::MailingLogModel::formatDate(row.createdAt).toStdString();
    };
    const auto first = rowOf("INV-1", 0);
    const auto second = rowOf("INV-1", 1);
    ASSERT_TRUE(first && second && rowOf("INV-2") && rowOf("INV-3"));
    ASSERT_NE(time(*first), time(*second));
    EXPECT_THAT(shown, ::testing::UnorderedElementsAre(
                           label::RequestedPurchase::foundNotice("Grace Hopper (invoice INV-1; " + time(*first) + ")"),
                           label::RequestedPurchase::foundNotice("Grace Hopper (invoice INV-1; " + time(*second) + ")"),
                           label::RequestedPurchase::foundNotice("Grace Hopper (invoice INV-2)"),
                           label::RequestedPurchase::foundNotice("Grace Hopper (invoice INV-3)")));
    keepPicture(*window.page(), QStringLiteral("found-for-one-recipient"));
}

// The found labels' lines, and the line of a label whose print was cut short, ask for a print:
// printing a row from My Mailing Log, or refunding it, closes its line; a row the clerk did not
// act on, or whose refund the carrier answered with an error, keeps its line. All through the
// window's own tab and buttons.
TEST_F(FoundForOneRecipientTest, MailingLog_RowPrintedOrRefunded_ClosesItsLineOthersStay)
{
    leaveAndList();
    leaveCutPrint("INV-4");
    const std::size_t stored = left.size() + 1;
    model.reset();
    startAgain();
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    page.model().setZebraQueue(zebraQueue);
    ASSERT_TRUE(waitUntil([&] { return rows().size() == stored && shownNotices(page).size() == 5; }))
        << ::testing::PrintToString(shownNotices(page));
    const stores::ShipmentRecord cut = *rowOf("INV-4");
    EXPECT_EQ(lineOf(cut), std::optional<std::string>("The label for Grace Hopper (invoice INV-4) is recorded in My "
                                                      "Mailing Log but may not be printed: Postwick closed while "
                                                      "printing it. If it did not come out, print it from My Mailing "
                                                      "Log."));
    const stores::ShipmentRecord printed = *rowOf("INV-2");
    const stores::ShipmentRecord refunded = *rowOf("INV-1", 1);
    const stores::ShipmentRecord refusedRefund = *rowOf("INV-3");
    const stores::ShipmentRecord untouched = *rowOf("INV-1", 0);
    const std::string untouchedLine = lineOf(untouched).value_or("(none)");
    const std::string refusedLine = lineOf(refusedRefund).value_or("(none)");

    MailingLogTab tab(*this, page);
    ASSERT_TRUE(tab.ready());
    ASSERT_TRUE(tab.lists(stored));
    tab.act(printed, "reprintPushButton", QStringLiteral("Label sent to "));
    EXPECT_EQ(lineOf(printed), std::nullopt);
    tab.act(cut, "reprintPushButton", QStringLiteral("Label sent to "));
    EXPECT_EQ(lineOf(cut), std::nullopt);
    carrierControl("POST", "/__control/scenario", {{"refund", "QUEUED"}});
    tab.act(refunded, "refundPushButton", QStringLiteral("Refund queued"));
    EXPECT_EQ(lineOf(refunded), std::nullopt);
    carrierControl("POST", "/__control/scenario", {{"refund", "ERROR"}});
    tab.act(refusedRefund, "refundPushButton", QStringLiteral("Refund error"));

    // Back on New Label: only the rows not done keep their lines.
    tab.leave();
    EXPECT_THAT(shownNotices(page), ::testing::UnorderedElementsAre(untouchedLine, refusedLine));
    EXPECT_THAT(untouchedLine, HasSubstr("print it"));
    EXPECT_EQ(carrierCount("POST /refunds/"), 2);
}

// A label an earlier run left is found while nobody is signed in (at the start, or by a look-up
// after the day's last Sign Out), and the program is closed there: the next clerk is told.
TEST_F(LabelRecoveryRoadTest, LabelFoundWhileNobodyIsSignedIn_ThenClosed_TheNextClerkIsTold)
{
    for (const bool afterSignOut : {false, true}) {
        SCOPED_TRACE(afterSignOut ? "after the last Sign Out" : "at the start");
        const std::string rateId = afterSignOut ? "rate-late" : "rate-start";
        const std::size_t rowsBefore = rows().size();
        leftByAnEarlierRun(rateId, state::testing::TestToken);
        carrierControl(
            "POST", "/__control/transactions",
            nlohmann::json::array({{{"rate", rateId}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
        if (afterSignOut) {
            // The list does not answer the start's look-up nor the sign-in's; the timed look-up
            // after the day's last Sign Out finds the label.
            carrierControl("POST", "/__control/faults",
                           {{"method", "GET"}, {"path", "/transactions"}, {"status", 503}, {"times", 2}});
            startAgainAndLookUp();
            {
                QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
                ASSERT_TRUE(signInAndWait(state::testing::User, state::testing::Password, false));
                ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
            }
            ASSERT_EQ(rows().size(), rowsBefore);
            state->signOut();
            state->labelRecovery().setLookUpInterval(std::chrono::milliseconds(50));
            ASSERT_TRUE(waitUntil([&] { return rows().size() == rowsBefore + 1; }));
        }
        else {
            startAgainAndLookUp();
        }
        ASSERT_EQ(state->flow(), state::AppFlow::Login);
        ASSERT_EQ(rows().size(), rowsBefore + 1);

        // Closed at the sign-in screen, started again; the next clerk signs in.
        startAgainAndLookUp();
        SignedInWindow window(*this);
        ASSERT_NE(window.page(), nullptr);
        ASSERT_TRUE(waitUntil([&] { return !shownNotices(*window.page()).empty(); }));
        EXPECT_EQ(shownNotices(*window.page()),
                  std::vector<std::string>{label::RequestedPurchase::foundNotice("Ann Lee (invoice INV-9)")});
        EXPECT_EQ(rows().size(), rowsBefore + 1);
        state->deskNotices().close(rateId);
        state->signOut();
    }
}

// An entry said "not settled" (its list did not answer) and later "can no longer be checked" (its
// buying key deleted): both are said, the second in the first one's place, and the parcel is
// then let go.
TEST_F(LabelRecoveryRoadTest, LookUp_SaidUnsettledThenUncheckable_EachSaidOnceInTurnAndTheParcelLetGo)
{
    const std::string buyingToken = "shippo_test_1111111111111111111111111111111111111111";
    services->keys().set(buyingToken, "Old desk key");
    leftByAnEarlierRun("rate-u", buyingToken);
    carrierControl("POST", "/__control/faults", {{"method", "GET"}, {"path", "/transactions"}, {"status", 503}});
    clock.advance(label::RequestedPurchase::settleTime + std::chrono::minutes(1));
    startAgainAndLookUp();
    const std::string answered503 =
        label::RequestedPurchase::notAsked("the carrier answered HTTP 503 without saying why");
    EXPECT_EQ(deskNotices(),
              std::vector<std::string>{label::RequestedPurchase::unsettledNotice(leftEntry("rate-u"), answered503)});
    EXPECT_EQ(recipientEntries().size(), 1u);

    // The list answers again, but only to the desk's other key, which cannot say that nothing
    // was bought.
    carrierControl("POST", "/__control/reset", nlohmann::json::object());
    services->keys().deleteKey("Old desk key");
    startAgainAndLookUp();
    EXPECT_EQ(deskNotices(), std::vector<std::string>{label::RequestedPurchase::uncheckedNotice(leftEntry("rate-u"))});
    ASSERT_TRUE(waitUntil([&] { return recipientEntries().size() == 2; }));
    EXPECT_EQ(recipientEntries().front(), label::RequestedPurchase::uncheckedText(leftEntry("rate-u")));
    startAgainAndLookUp();
    EXPECT_EQ(recipientEntries().size(), 2u);

    buyTheParcel();
    expectBanner("Success!", true);
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
}

// A purchase let go (its list refused for good, or no key of its mode left) stays let go. Minutes
// later the program starts again and its look-up finds nothing of it (its list answers without
// it, or a key of its mode cannot be read): nothing says "don't buy" of the parcel, whose press
// goes out once; a key that cannot be read is said once, as such.
TEST_F(LabelRecoveryRoadTest, Start_LetGoThenNotFound_NothingSaysDontBuyAndItsPressGoesOutOnce)
{
    const std::string liveAccount = std::string(shipping::ShippoKeys::tokenAccountPrefix) + "Live desk";
    const std::string refused401 = label::RequestedPurchase::listRefused("Shippo rejected the request (401).");
    const nlohmann::json list401{
        {"method", "GET"}, {"path", "/transactions"}, {"status", 401}, {"body", "Invalid token"}};
    struct Case {
        std::string what;
        std::string token;
        // The key "Live desk" (LiveToken) is listed from the start.
        bool liveKeyListed;
        // What the list answers at the start that lets it go.
        nlohmann::json fault;
        // At the later start the key "Live desk" is listed and cannot be read.
        bool liveKeyUnreadable;
        std::string letGo;
        // At the later start, that long after the purchase, the list holds it in that state.
        std::chrono::minutes later = std::chrono::minutes(5);
        std::string laterStatus;
        // At the later start another live key, "Live spare", reads (its list cannot tell of the
        // unreadable key's purchases).
        bool spareLiveKey = false;
    };
    const std::vector<Case> cases{
        {"let go after a 401, its list then answers without it", state::testing::TestToken, false, list401, false,
         refused401},
        {"let go after a 401, its key then cannot be read", LiveToken, true, list401, true, refused401},
        {"let go after a 401, its key then cannot be read while another live key reads", LiveToken, true, list401, true,
         refused401, std::chrono::minutes(5), "", true},
        {"no key of its mode left, then one that cannot be read", LiveToken, false, nullptr, true,
         label::RequestedPurchase::noKeyOfMode(false)},
        {"let go after a 401, then still being bought past the settle hour", state::testing::TestToken, false, list401,
         false, refused401, label::RequestedPurchase::settleTime + std::chrono::minutes(5), "QUEUED"},
    };
    const auto unreadSaid = [this] {
        QCoreApplication::processEvents();
        return std::count_if(errorLog->entries().begin(), errorLog->entries().end(),
                             [](const auto& entry) { return entry.detail == label::RequestedPurchase::letGoUnread; });
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        const std::string rateId = "rate-go" + std::to_string(&c - cases.data());
        const std::size_t rowsBefore = rows().size();
        const std::size_t saidBefore = recipientEntries().size();
        if (c.liveKeyListed) {
            services->keys().set(LiveToken, "Live desk");
        }
        leftByAnEarlierRun(rateId, c.token);
        if (!c.fault.is_null()) {
            carrierControl("POST", "/__control/faults", c.fault);
        }
        startAgainAndLookUp();
        const std::string letGoWord = label::RequestedPurchase::uncheckedNotice(leftEntry(rateId), c.letGo);
        ASSERT_EQ(deskNotices(), std::vector<std::string>{letGoWord});
        ASSERT_EQ(recipientEntries().size(), saidBefore + 1);

        // Minutes later: the list answers, without its label.
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        if (!c.laterStatus.empty()) {
            carrierControl("POST", "/__control/transactions",
                           nlohmann::json::array({{{"rate", rateId}, {"status", c.laterStatus}}}));
        }
        if (c.liveKeyUnreadable) {
            services->keys().set(LiveToken, "Live desk");
            secrets.hideRead(liveAccount);
        }
        if (c.spareLiveKey) {
            services->keys().set("shippo_live_5555555555555555555555555555555555555555", "Live spare");
        }
        clock.advance(c.later);
        const std::size_t entriesBefore = errorEntries();
        const auto unreadBefore = unreadSaid();
        startAgainAndLookUp();
        EXPECT_EQ(deskNotices(), std::vector<std::string>{letGoWord});
        EXPECT_EQ(recipientEntries().size(), saidBefore + 1);
        // Only the key that cannot be read is said, once, in its own words.
        EXPECT_EQ(unreadSaid(), unreadBefore + (c.liveKeyUnreadable ? 1 : 0));
        EXPECT_EQ(errorEntries(), entriesBefore + (c.liveKeyUnreadable ? 1 : 0));
        for (const auto& entry : errorLog->entries()) {
            EXPECT_THAT(entry.detail, ::testing::Not(HasSubstr("not bought again meanwhile")));
        }

        buyTheParcel();
        expectBanner("Success!", true);
        EXPECT_EQ(carrierCount("POST /transactions/"), 1);
        EXPECT_EQ(rows().size(), rowsBefore + 1);
        // The timed look-up goes on quietly.
        {
            QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
            (void)state->labelRecovery().lookUp();
            ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
        }
        EXPECT_EQ(deskNotices(), std::vector<std::string>{letGoWord});
        EXPECT_EQ(errorEntries(), entriesBefore + (c.liveKeyUnreadable ? 1 : 0));
        EXPECT_EQ(requestEntries(), 1u);

        secrets.hideRead(liveAccount, false);
        if (c.liveKeyListed || c.liveKeyUnreadable) {
            services->keys().deleteKey("Live desk");
        }
        if (c.spareLiveKey) {
            services->keys().deleteKey("Live spare");
        }
        state->deskNotices().close(rateId);
        dropEntries();
    }
}

// An earlier run's purchase, past the settle hour, whose buying key is listed but cannot be read
// (a locked keyring) while the desk's other test key reads, and whose rate that key's list shows
// nothing of. The start says that a key cannot be read, on the page and in the error log, and
// holds the parcel: Buy & Print in the window buys nothing. Once the key reads again its own list
// settles it: not bought, said so, and the next press buys one label.
TEST_F(LabelRecoveryRoadTest, Start_BuyingKeyUnreadableAnotherReads_SaidAsSuchAndTheParcelHeld)
{
    const std::string buyingToken = "shippo_test_2222222222222222222222222222222222222222";
    const std::string buyingAccount = std::string(shipping::ShippoKeys::tokenAccountPrefix) + "Old desk key";
    services->keys().set(buyingToken, "Old desk key");
    leftByAnEarlierRun("rate-k", buyingToken);
    const std::size_t rowsBefore = rows().size();
    secrets.hideRead(buyingAccount);
    clock.advance(label::RequestedPurchase::settleTime + std::chrono::minutes(1));
    model.reset();
    startAgain();
    SignedInWindow window(*this, QSize(1550, 1020));
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& page = *window.page();
    NewLabelModel& form = page.model();
    const std::string why(label::RequestedPurchase::buyingKeyUnread);
    const std::string held = label::RequestedPurchase::unsettledNotice(leftEntry("rate-k"), why);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(page) == std::vector<std::string>{held}; }))
        << ::testing::PrintToString(shownNotices(page));
    ASSERT_TRUE(waitUntil([&] { return !recipientEntries().empty(); }));
    EXPECT_EQ(recipientEntries(),
              std::vector<std::string>{label::RequestedPurchase::unsettledText(leftEntry("rate-k"), why)});
    // The other key was asked, and its list settled nothing.
    EXPECT_GE(carrierCount("GET /transactions"), 1);
    EXPECT_EQ(requestEntries(), 1u);

    // The clerk weighs the parcel of the entry, validates and presses Buy & Print.
    form.setZebraQueue(zebraQueue);
    form.setShipDate(std::chrono::system_clock::now());
    form.setDimLength("10");
    form.setDimWidth("6");
    form.setDimHeight("4");
    state->setDraftTo(recipient());
    form.setReference("INV-9");
    weighAndValidate(window);
    window.press("buyPushButton");
    ASSERT_TRUE(waitUntil([&] { return !form.busy() && form.banner().has_value(); }));
    EXPECT_EQ(form.banner()->text, label::HandedOverPurchase::stillAsking("Ann Lee"));
    EXPECT_EQ(carrierCount("POST /transactions/"), 0);
    EXPECT_EQ(rows().size(), rowsBefore);
    EXPECT_EQ(shownNotices(page), std::vector<std::string>{held});
    EXPECT_EQ(recipientEntries().size(), 1u);

    // The keyring reads the key again: its own list has nothing of the rate an hour on. (The error
    // log lists its newest entry first.)
    secrets.hideRead(buyingAccount, false);
    {
        QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
        (void)state->labelRecovery().lookUp();
        ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
    }
    EXPECT_EQ(shownNotices(page),
              std::vector<std::string>{label::RequestedPurchase::nothingBoughtNotice(leftEntry("rate-k"))});
    ASSERT_TRUE(waitUntil([&] { return recipientEntries().size() == 2; }));
    EXPECT_EQ(recipientEntries().front(), label::RequestedPurchase::nothingBoughtText(leftEntry("rate-k")));
    EXPECT_EQ(requestEntries(), 0u);
    ASSERT_TRUE(waitUntil([&] { return !form.busy() && form.selectedRateID().has_value(); }))
        << (form.banner() ? form.banner()->text : "");
    window.press("buyPushButton");
    ASSERT_TRUE(waitUntil([&] { return !form.busy() && form.banner() && form.banner()->text == "Success!"; }))
        << (form.banner() ? form.banner()->text : "");
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_EQ(rows().size(), rowsBefore + 1);
}

// An earlier run's purchase whose row was stored and printed before its entry could go: said not
// settled while its list does not answer, it is then found recorded already by the next look-up,
// at a start or the timed one. Its "keeps asking" line goes, and nothing new is stored or said.
TEST_F(LabelRecoveryRoadTest, LookUp_RowStoredAlready_ItsKeepsAskingLineGoes)
{
    const std::string answered503 =
        label::RequestedPurchase::notAsked("the carrier answered HTTP 503 without saying why");
    for (const bool atStart : {true, false}) {
        SCOPED_TRACE(atStart ? "at the next start" : "at the timed look-up");
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        const std::string rateId = atStart ? "rate-s" : "rate-t";
        const std::string transactionId = "t-" + rateId;
        leftByAnEarlierRun(rateId, state::testing::TestToken, "INV-9", "Ann Lee", true);
        addRecords({label(clock.now(), true, transactionId)});
        const std::size_t rowsBefore = rows().size();
        const std::size_t saidBefore = recipientEntries().size();
        carrierControl("POST", "/__control/faults", {{"method", "GET"}, {"path", "/transactions"}, {"status", 503}});
        startAgainAndLookUp();
        ASSERT_EQ(deskNotices(),
                  std::vector<std::string>{label::RequestedPurchase::unsettledNotice(leftEntry(rateId), answered503)});

        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        carrierControl("POST", "/__control/transactions",
                       nlohmann::json::array({{{"object_id", transactionId},
                                               {"rate", rateId},
                                               {"label_url", config.apiRoot + "documents/label.zpl"}}}));
        if (atStart) {
            startAgainAndLookUp();
        }
        else {
            state->labelRecovery().setLookUpInterval(std::chrono::milliseconds(50));
        }
        ASSERT_TRUE(waitUntil([&] { return requestEntries() == 0; }));
        EXPECT_EQ(deskNotices(), std::vector<std::string>{});
        EXPECT_EQ(rows().size(), rowsBefore);
        EXPECT_EQ(recipientEntries().size(), saidBefore + 1);
    }
}

// What cannot be settled of an earlier run's purchase is said to the desk at once, and the entry
// says it was told only once the error log holds the line: a program that dies in between says it
// again at its next start rather than never.
TEST_F(LabelRecoveryRoadTest, LookUp_ErrorLogLineNotWrittenYet_TheEntryIsNotMarkedTold)
{
    platform::ManualExecutor writes;
    errorLogWrites = &writes;
    leftByAnEarlierRun("rate-w", state::testing::TestToken);
    carrierControl("POST", "/__control/faults", {{"method", "GET"}, {"path", "/transactions"}, {"status", 503}});
    clock.advance(label::RequestedPurchase::settleTime + std::chrono::minutes(1));
    model.reset();
    startAgain();
    model = std::make_unique<NewLabelModel>(*state);
    const auto marked = [this] {
        std::vector<stores::PendingLabelJournal::DamagedRequest> damaged;
        const auto entries = state->pendingLabels().journal().requests(damaged);
        return entries.size() == 1 && entries.front().toldWaiting;
    };
    const auto logged = [this] {
        std::ifstream file(errorLog->file());
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        return text.find("rate rate-w)") != std::string::npos;
    };
    ASSERT_TRUE(waitUntil([&] { return deskNotices().size() == 1 && writes.pending() > 0; }));
    QCoreApplication::processEvents();
    EXPECT_FALSE(logged());
    EXPECT_FALSE(marked());

    writes.runAll();
    EXPECT_TRUE(logged());
    EXPECT_TRUE(waitUntil(marked));
    // Said once: a next start says nothing more.
    errorLogWrites = nullptr;
    startAgainAndLookUp();
    EXPECT_EQ(recipientEntries().size(), 1u);
}

// The data folder on a small disk of its own, which a test fills.
class LabelRecoveryFullDiskTest : protected test::SmallDisk, public LabelRecoveryRoadTest {
protected:
    LabelRecoveryFullDiskTest()
        : LabelRecoveryRoadTest(SmallDisk::path())
    {
    }

    // The lines of the error log that say so, as the log holds them now.
    [[nodiscard]] std::size_t linesSaying(const std::string& text) const
    {
        const auto& entries = errorLog->entries();
        return static_cast<std::size_t>(
            std::count_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.detail == text; }));
    }
};

// An earlier run's purchase is let go (its list refused for good) while the disk is full: its
// entry cannot take the mark, nor the desk's list its word. It stays let go for the rest of the
// run all the same (a later look-up whose list does not answer says nothing of it, and its parcel
// goes out at one press), and the mark and the word are written once the disk has room: the next
// start shows the word and does not say it again.
TEST_F(LabelRecoveryFullDiskTest, LookUp_LetGoWhileTheDiskIsFull_StaysLetGoAndIsWrittenOnceThereIsRoom)
{
    const std::string rateId = "rate-full";
    const nlohmann::json list401{
        {"method", "GET"}, {"path", "/transactions"}, {"status", 401}, {"body", "Invalid token"}};
    const std::string refused401 = label::RequestedPurchase::listRefused("Shippo rejected the request (401).");
    const std::string letGoText = label::RequestedPurchase::uncheckedText(leftEntry(rateId), refused401);
    const std::string letGoWord = label::RequestedPurchase::uncheckedNotice(leftEntry(rateId), refused401);
    leftByAnEarlierRun(rateId, state::testing::TestToken);
    carrierControl("POST", "/__control/faults", list401);
    // The program starts, and the disk is full by the time its look-up runs.
    model.reset();
    startAgain();
    fill();
    {
        QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
        model = std::make_unique<NewLabelModel>(*state);
        ASSERT_TRUE(lookedUp.wait(30'000));
    }
    ASSERT_EQ(deskNotices(), std::vector<std::string>{letGoWord});
    ASSERT_EQ(recipientEntries(), std::vector<std::string>{letGoText});

    // Later in the run, the disk still full, the list does not answer a look-up.
    carrierControl("POST", "/__control/reset", nlohmann::json::object());
    carrierControl("POST", "/__control/faults", {{"method", "GET"}, {"path", "/transactions"}, {"status", 503}});
    lookUpNow();
    EXPECT_EQ(carrierCount("GET /transactions"), 1);
    EXPECT_EQ(deskNotices(), std::vector<std::string>{letGoWord});
    EXPECT_EQ(recipientEntries(), std::vector<std::string>{letGoText});

    // Room again: the parcel goes out at one press, and the next look-up writes the mark.
    makeRoom();
    buyTheParcel();
    expectBanner("Success!", true);
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_EQ(rows().size(), 1u);
    lookUpNow();
    EXPECT_EQ(deskNotices(), std::vector<std::string>{letGoWord});
    EXPECT_EQ(recipientEntries(), std::vector<std::string>{letGoText});
    std::vector<stores::PendingLabelJournal::DamagedRequest> damaged;
    const std::vector<stores::RequestedLabel> kept = state->pendingLabels().journal().requests(damaged);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept.front().toldUnchecked);

    // The next start meets the list refused again and says nothing of it.
    carrierControl("POST", "/__control/reset", nlohmann::json::object());
    carrierControl("POST", "/__control/faults", list401);
    model.reset();
    startAgain();
    const std::size_t saidBefore = linesSaying(letGoText);
    {
        QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
        model = std::make_unique<NewLabelModel>(*state);
        ASSERT_TRUE(lookedUp.wait(30'000));
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(linesSaying(letGoText), saidBefore);
    EXPECT_EQ(deskNotices(), std::vector<std::string>{letGoWord});
    EXPECT_EQ(rows().size(), 1u);
}

// The rate of an earlier run's entry is spent like this run's: met by a look-up, it is never
// bought again, whatever the page offers.
TEST_F(LabelRecoveryRoadTest, BuyAndPrint_RateOfAnEarlierRunsEntry_NeverBoughtAgain)
{
    domesticRated();
    const std::string rateId = *model->selectedRateID();
    leftByAnEarlierRun(rateId, state::testing::TestToken);
    carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/transactions"}});
    QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
    (void)state->labelRecovery().lookUp();
    httplib::Client control("127.0.0.1", sandbox.port("carrier-api"));
    ASSERT_TRUE(waitUntil([&] {
        const auto stats = control.Get("/__control/stats");
        return stats && stats->status == 200 && nlohmann::json::parse(stats->body).value("held", 0) >= 1;
    }));
    model->setReference("INV-other");
    run(model->buyAndPrint());
    expectBanner(std::string(label::HandedOverPurchase::rateUsedText), false);
    EXPECT_EQ(carrierCount("POST /transactions/"), 0);
    release();
    ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
}

} // namespace postwick::gui::newlabel
