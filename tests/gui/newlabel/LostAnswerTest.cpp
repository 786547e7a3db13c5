// A purchase whose answer is lost on its way back, through the main window: the carrier-API
// stand-in buys (or not) and then fails the answer, its list of the rate held or unreadable
// while the clerk goes on, signs out, scans the same invoice again and presses Buy & Print.
// Each road ends with one purchase per press the clerk meant and one row per label bought.
#include <algorithm>
#include <chrono>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

#include "SignedInFixture.h"
#include "core/label/HandedOverPurchase.h"
#include "core/label/RequestedPurchase.h"
#include "core/printing/LabelPrinter.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/PendingLabelRetry.h"
#include "gui/state/LabelRecovery.h"
#include "support/SpooledJobs.h"

namespace postwick::gui::newlabel {

using ::testing::HasSubstr;
using ::testing::Not;

class LostAnswerTest : public SignedInNewLabelTest {
protected:
    LostAnswerTest()
    {
        settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
        // The window's pages are the only ones, as in the program: what a look-up finds is told
        // to the page on screen.
        model.reset();
    }

    // The clerk scans the invoice, weighs the parcel and validates: the rates come, the cheapest
    // selected.
    void scanAndRate(SignedInWindow& window, const std::string& invoice)
    {
        ASSERT_NE(window.page(), nullptr);
        NewLabelModel& form = window.page()->model();
        form.setShipDate(std::chrono::system_clock::now());
        state->handleInvoiceScan(QStringLiteral("https://") + QString::fromStdString(config.invoiceShortLinkHost) +
                                 QStringLiteral("/i") + QString::fromStdString(invoice));
        ASSERT_TRUE(waitUntil([&] { return !state->scanBusy() && form.reference() == invoice; }))
            << state->scanStatus().toStdString();
        form.setDimLength("10");
        form.setDimWidth("6");
        form.setDimHeight("4");
        weighAndValidate(window);
    }

    // The clerk presses Buy & Print and waits for the page to be free again.
    void buy(SignedInWindow& window)
    {
        window.press("buyPushButton");
        ASSERT_TRUE(waitUntil([&] { return !window.page()->model().busy(); }));
    }

    [[nodiscard]] static std::string shownBanner(const NewLabelView& page)
    {
        const auto* banner = page.findChild<QWidget*>(QStringLiteral("bannerWidget"));
        if (banner == nullptr || banner->isHidden()) {
            return "";
        }
        return page.findChild<QLabel*>(QStringLiteral("bannerLabel"))->text().toStdString();
    }

    // A picture of the window the page is in, for a person to look at.
    static void keepPicture(const NewLabelView& page, const QString& name)
    {
        // The layout takes a changed banner's lines on a later turn.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        const QDir folder(QStringLiteral(POSTWICK_SCREENSHOT_DIR));
        ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
        EXPECT_TRUE(page.window()->grab().save(folder.filePath(name + QStringLiteral(".png"))));
    }

    [[nodiscard]] static bool buyEnabled(const NewLabelView& page)
    {
        return page.findChild<QAbstractButton*>(QStringLiteral("buyPushButton"))->isEnabled();
    }

    [[nodiscard]] static std::string shownReference(const NewLabelView& page)
    {
        return page.findChild<QLineEdit*>(QStringLiteral("referenceLineEdit"))->text().toStdString();
    }

    [[nodiscard]] std::size_t rows() const { return log->rows("", 100).size(); }

    [[nodiscard]] std::size_t requestEntries() const
    {
        std::vector<stores::PendingLabelJournal::DamagedRequest> damaged;
        return state->pendingLabels().journal().requests(damaged).size();
    }

    // The carrier's list of a rate waits at the stand-in's gate until released.
    void holdTheList() { carrierControl("POST", "/__control/gate", {{"method", "GET"}, {"path", "/transactions"}}); }
    [[nodiscard]] bool listHeld()
    {
        httplib::Client control("127.0.0.1", sandbox.port("carrier-api"));
        return waitUntil([&] {
            const auto stats = control.Get("/__control/stats");
            return stats && stats->status == 200 && nlohmann::json::parse(stats->body).value("held", 0) >= 1;
        });
    }

    // The purchase request: the carrier buys, then its answer is lost.
    void boughtThenAnswerLost()
    {
        carrierControl(
            "POST", "/__control/faults",
            {{"method", "POST"}, {"path", "/transactions/"}, {"after", true}, {"status", 502}, {"times", 1}});
    }

    // The carrier's list of the rate, as the stand-in gives it.
    [[nodiscard]] nlohmann::json listOfRate(const std::string& rateId)
    {
        httplib::Client control("127.0.0.1", sandbox.port("carrier-api"));
        control.set_default_headers({{"Authorization", "ShippoToken " + state::testing::TestToken}});
        const auto answer = control.Get("/transactions?rate=" + rateId);
        return answer && answer->status == 200 ? nlohmann::json::parse(answer->body)["results"] : nlohmann::json();
    }

    // The lasting error-log entries that name a label recorded but not printed.
    [[nodiscard]] std::size_t saidNotPrinted()
    {
        QCoreApplication::processEvents();
        const auto& entries = errorLog->entries();
        return static_cast<std::size_t>(std::count_if(entries.begin(), entries.end(), [](const auto& entry) {
            return entry.detail.find("recorded in My Mailing Log, not printed") != std::string::npos;
        }));
    }

    // Whether the label of the row of that transaction reached the Zebra queue.
    [[nodiscard]] bool printedOnTheZebra(const std::string& transactionId) const
    {
        for (const auto& row : log->rows("", 100)) {
            if (row.transactionID == transactionId) {
                const std::optional<std::string> label = log->zpl(row.id);
                return label && test::waitForSpooledJob(test::spooledJobsFolder("zebra"),
                                                        printing::LabelPrinter::preparedZPL(*label, true));
            }
        }
        return false;
    }

    [[nodiscard]] std::set<std::string> loggedTransactions() const
    {
        std::set<std::string> ids;
        for (const auto& row : log->rows("", 100)) {
            ids.insert(row.transactionID);
        }
        return ids;
    }
};

// The carrier bought, the answer was lost, and the clerk signed out while the check waited for
// the carrier's list; the next clerk scans the same invoice and gets as far as buying it. The
// label the check finds takes the parcel off that page, which says so: nothing buys it again.
TEST_F(LostAnswerTest, SignOutWhileTheLostAnswerIsChecked_TheLabelFoundTakesItsParcelOffTheNextPage)
{
    SignedInWindow window(*this);
    scanAndRate(window, "55555");
    const std::string buyer = state->draftTo().name;
    boughtThenAnswerLost();
    holdTheList();
    window.press("buyPushButton");
    ASSERT_TRUE(listHeld());
    const QPointer<NewLabelModel> handedOver = window.signOutAndIn();
    NewLabelView& next = *window.page();
    scanAndRate(window, "55555");
    window.press("buyPushButton");
    EXPECT_EQ(shownBanner(next), label::HandedOverPurchase::stillBeingBought(buyer));
    EXPECT_THAT(shownBanner(next), Not(HasSubstr("before buying again")));

    carrierControl("POST", "/__control/release", nlohmann::json::object());
    ASSERT_TRUE(waitUntil([&] { return handedOver.isNull() && rows() == 1; }));
    // Taken off the page as a success would: no rate, no reference, nothing to press.
    ASSERT_TRUE(waitUntil([&] { return !next.model().selectedRateID() && !buyEnabled(next); }));
    EXPECT_TRUE(next.model().rates().empty());
    EXPECT_EQ(shownReference(next), "");
    EXPECT_THAT(shownBanner(next), HasSubstr(label::RequestedPurchase::foundNotice(buyer, false)));
    keepPicture(next, QStringLiteral("lost-answer-found"));
    window.press("buyPushButton");
    QCoreApplication::processEvents();

    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_EQ(rows(), 1u);
    // Not printed, and said so where it lasts.
    EXPECT_TRUE(waitUntil([&] { return saidNotPrinted() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return requestEntries() == 0; }));
}

// The carrier bought, the answer was lost, and its list stays unreadable for the check's
// minute and the sign-in's look-up: nothing buys that parcel again, on this page (rated anew)
// nor after a Sign Out, until the look-up that goes on in the background finds the label,
// records it and says so.
TEST_F(LostAnswerTest, TheCarrierDoesNotSay_TheParcelIsNotBoughtAgainUntilTheLookUpFindsIt)
{
    SignedInWindow window(*this);
    scanAndRate(window, "55555");
    const std::string buyer = state->draftTo().name;
    carrierControl("POST", "/__control/faults",
                   {{"method", "POST"}, {"path", "/transactions/"}, {"after", true}, {"reset", true}, {"times", 1}});
    carrierControl("POST", "/__control/faults",
                   {{"method", "GET"},
                    {"path", "/transactions"},
                    {"status", 503},
                    {"times", static_cast<int>(state::LabelRecovery::checkPauses.size()) + 1}});
    buy(window);
    EXPECT_EQ(shownBanner(*window.page()), label::RequestedPurchase::stillUnknownText);
    EXPECT_EQ(requestEntries(), 1u);

    window.press("validatePushButton");
    ASSERT_TRUE(waitUntil([&] { return window.page()->model().selectedRateID().has_value(); }));
    buy(window);
    EXPECT_EQ(shownBanner(*window.page()), label::HandedOverPurchase::stillAsking(buyer));

    (void)window.signOutAndIn();
    NewLabelView& next = *window.page();
    EXPECT_EQ(shownReference(next), "");
    scanAndRate(window, "55555");
    buy(window);
    EXPECT_EQ(shownBanner(next), label::HandedOverPurchase::stillAsking(buyer));
    keepPicture(next, QStringLiteral("lost-answer-still-asking"));
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    // The sign-in's look-up could not read the list either.
    ASSERT_TRUE(waitUntil([&] {
        return carrierCount("GET /transactions") == static_cast<int>(state::LabelRecovery::checkPauses.size()) + 1;
    }));
    EXPECT_EQ(rows(), 0u);

    state->labelRecovery().setLookUpInterval(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitUntil([&] { return rows() == 1 && requestEntries() == 0; }));
    ASSERT_TRUE(waitUntil([&] { return !buyEnabled(next); }));
    EXPECT_EQ(shownReference(next), "");
    EXPECT_THAT(shownBanner(next), HasSubstr(label::RequestedPurchase::foundNotice(buyer, false)));
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_TRUE(waitUntil([&] { return saidNotPrinted() == 1; }));
}

// Nothing listed a minute after the failure is said as "not bought", and the clerk buys the
// parcel again, whose answer is lost too; the carrier completes the first request later, after
// the second press or before its check. Each press keeps its own entry and label: the first
// label is still found, recorded beside the second and said, so that one can be refunded.
TEST_F(LostAnswerTest, NotBoughtSaidBeforeTheListSettled_ALabelListedLaterIsRecordedAndSaid)
{
    SignedInWindow window(*this);
    for (const bool beforeTheSecondCheck : {false, true}) {
        SCOPED_TRACE(beforeTheSecondCheck ? "listed before the second press's check" : "listed after it");
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        state->labelRecovery().setLookUpInterval(state::LabelRecovery::lookUpInterval);
        const std::size_t rowsBefore = rows();
        const std::size_t notPrintedBefore = saidNotPrinted();
        scanAndRate(window, "55555");
        const std::string rateId = *window.page()->model().selectedRateID();
        carrierControl("POST", "/__control/faults",
                       {{"method", "POST"}, {"path", "/transactions/"}, {"status", 502}, {"times", 1}});
        buy(window);
        EXPECT_EQ(shownBanner(*window.page()), label::RequestedPurchase::notBoughtText);
        // Said, but kept until the carrier's list has settled.
        EXPECT_EQ(requestEntries(), 1u);

        // The first request's label arrives at the carrier.
        std::string late;
        const auto listLate = [&] {
            std::set<std::string> before;
            for (const auto& listed : listOfRate(rateId)) {
                before.insert(listed.value("object_id", ""));
            }
            carrierControl(
                "POST", "/__control/transactions",
                nlohmann::json::array({{{"rate", rateId}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
            for (const auto& listed : listOfRate(rateId)) {
                if (!before.contains(listed.value("object_id", ""))) {
                    late = listed.value("object_id", "");
                }
            }
        };
        if (beforeTheSecondCheck) {
            listLate();
        }
        // The clerk buys it again; this answer is lost too, after the carrier bought.
        ASSERT_TRUE(buyEnabled(*window.page()));
        boughtThenAnswerLost();
        buy(window);
        EXPECT_EQ(shownBanner(*window.page()), "Success!");
        ASSERT_EQ(rows(), rowsBefore + 1);
        const std::set<std::string> second = loggedTransactions();
        if (!beforeTheSecondCheck) {
            listLate();
        }
        std::set<std::string> both;
        for (const auto& listed : listOfRate(rateId)) {
            both.insert(listed.value("object_id", ""));
        }
        ASSERT_EQ(both.size(), 2u);
        state->labelRecovery().setLookUpInterval(std::chrono::milliseconds(50));
        ASSERT_TRUE(waitUntil([&] { return rows() == rowsBefore + 2 && requestEntries() == 0; }));
        std::set<std::string> logged = loggedTransactions();
        for (const std::string& id : both) {
            EXPECT_EQ(logged.erase(id), 1u) << id;
        }
        EXPECT_EQ(carrierCount("POST /transactions/"), 2);
        ASSERT_TRUE(waitUntil([&] { return shownBanner(*window.page()).find("after all") != std::string::npos; }));
        EXPECT_THAT(shownBanner(*window.page()), HasSubstr("refund one"));
        EXPECT_FALSE(window.page()->model().banner()->ok);
        // The second press recorded and printed a label of its own, not the first one's; the
        // first is said not printed where it lasts.
        ASSERT_FALSE(late.empty());
        EXPECT_FALSE(second.contains(late));
        for (const std::string& id : both) {
            if (id != late) {
                EXPECT_TRUE(second.contains(id)) << id;
                EXPECT_TRUE(printedOnTheZebra(id)) << id;
            }
        }
        EXPECT_TRUE(waitUntil([&] { return saidNotPrinted() == notPrintedBefore + 1; }));
    }
}

} // namespace postwick::gui::newlabel
