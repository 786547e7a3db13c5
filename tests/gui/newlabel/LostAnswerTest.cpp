// A purchase whose answer is lost on its way back, through the main window: the carrier-API
// stand-in buys (or not) and then fails the answer, its list of the rate held or unreadable
// while the clerk goes on, signs out, scans the same invoice again and presses Buy & Print.
// Each road ends with one purchase per press the clerk meant and one row per label bought.
#include <algorithm>
#include <chrono>
#include <functional>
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
#include <QSignalSpy>
#include <QSize>

#include "SignedInFixture.h"
#include "core/label/HandedOverPurchase.h"
#include "core/label/PurchaseWords.h"
#include "core/label/RequestedPurchase.h"
#include "core/printing/LabelPrinter.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/PendingLabelRetry.h"
#include "gui/state/LabelRecovery.h"
#include "support/SpooledJobs.h"

namespace postwick::gui::newlabel {

using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class LostAnswerTest : public SignedInNewLabelTest {
protected:
    LostAnswerTest()
    {
        settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
        // The window's pages are the only ones, as in the program: what a look-up finds is told
        // to the page on screen.
        model.reset();
    }

    // The clerk presses Buy & Print and waits for the page to be free again.
    void buy(SignedInWindow& window)
    {
        window.press("buyPushButton");
        ASSERT_TRUE(waitUntil([&] { return !window.page()->model().busy(); }));
    }

    // The clerk presses Buy & Print; its answer is lost and the check of what became of it
    // waits at the stand-in for the carrier's list.
    void buyWhileTheListIsHeld(SignedInWindow& window)
    {
        holdTheList();
        window.press("buyPushButton");
        ASSERT_TRUE(listHeld());
        ASSERT_TRUE(waitUntil([&] { return window.page()->model().checkingLostAnswer(); }));
    }

    // The next parcel is scanned and weighed.
    void scanAndWeighTheNext(SignedInWindow& window)
    {
        NewLabelModel& form = window.page()->model();
        state->handleInvoiceScan(QStringLiteral("https://") + QString::fromStdString(config.invoiceShortLinkHost) +
                                 QStringLiteral("/i1234"));
        ASSERT_TRUE(waitUntil([&] { return !state->scanBusy() && form.reference() == "1234"; }))
            << state->scanStatus().toStdString();
        putOnScale(0, 24);
        window.press("weighPushButton");
        ASSERT_TRUE(waitUntil([&] { return form.weightLb() == "1" && form.formComplete(); }));
    }

    // Get Rates, in its place and free while the check waits: the request reaches the carrier
    // and the rates are listed, the check still waiting.
    void getRatesWhileChecking(SignedInWindow& window)
    {
        const NewLabelView& page = *window.page();
        const NewLabelModel& form = page.model();
        const auto* button = page.findChild<QAbstractButton*>(QStringLiteral("rateRequestPushButton"));
        EXPECT_TRUE(button->isVisible() && button->isEnabled());
        EXPECT_FALSE(page.findChild<QWidget*>(QStringLiteral("rateRequestProgressBar"))->isVisible());
        const int before = carrierCount("POST /shipments/");
        window.press("rateRequestPushButton");
        EXPECT_TRUE(waitUntil([&] {
            return carrierCount("POST /shipments/") == before + 1 && form.selectedRateID().has_value();
        })) << shownBanner(page);
        EXPECT_TRUE(form.checkingLostAnswer());
    }

    [[nodiscard]] static std::string shownBanner(const NewLabelView& page)
    {
        const auto* banner = page.findChild<QWidget*>(QStringLiteral("bannerWidget"));
        if (banner == nullptr || banner->isHidden()) {
            return "";
        }
        return page.findChild<QLabel*>(QStringLiteral("bannerLabel"))->text().toStdString();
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
    ASSERT_TRUE(waitUntil([&] { return !shownNotices(next).empty(); }));
    EXPECT_EQ(shownNotices(next),
              std::vector<std::string>{label::RequestedPurchase::foundNotice(buyer + " (invoice 55555)", false)});
    keepPicture(next, QStringLiteral("lost-answer-found"));
    window.press("buyPushButton");
    QCoreApplication::processEvents();

    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_EQ(rows(), 1u);
    // Not printed, and said so where it lasts.
    EXPECT_TRUE(waitUntil([&] { return saidNotPrinted() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return requestEntries() == 0; }));
}

// The answer to one parcel's purchase was lost and the carrier's list is slow to tell what
// became of it; the clerk fills the next parcel meanwhile and presses Get Rates. The rates come
// while the check waits, the held parcel is still refused, a press of Buy & Print for the next
// one is told why it waits, and once the first is said not bought the next parcel's rates are
// still there to buy.
TEST_F(LostAnswerTest, NextParcelRatedWhileALostAnswerIsChecked_ItsRatesComeAndStayToBuy)
{
    SignedInWindow window(*this, QSize(1100, 920));
    scanAndRate(window, "55555");
    NewLabelView& page = *window.page();
    NewLabelModel& form = page.model();
    const std::string held = state->draftTo().name;
    carrierControl("POST", "/__control/faults",
                   {{"method", "POST"}, {"path", "/transactions/"}, {"status", 502}, {"times", 1}});
    buyWhileTheListIsHeld(window);
    EXPECT_EQ(shownBanner(page), label::RequestedPurchase::checkingText(held));

    // The held parcel, rated again, is still refused in words that say why.
    getRatesWhileChecking(window);
    window.press("buyPushButton");
    EXPECT_EQ(shownBanner(page), label::HandedOverPurchase::stillBeingBought(held));

    scanAndWeighTheNext(window);
    const std::string next = state->draftTo().name;
    getRatesWhileChecking(window);
    keepPicture(page, QStringLiteral("lost-answer-next-parcel-rated"));
    // One purchase at a time on the page: the press is told why nothing was bought.
    window.press("buyPushButton");
    EXPECT_EQ(shownBanner(page), label::RequestedPurchase::waitsForCheckText(next, held));
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);

    carrierControl("POST", "/__control/release", nlohmann::json::object());
    ASSERT_TRUE(waitUntil([&] { return !form.busy(); }));
    EXPECT_EQ(shownBanner(page), label::PurchaseWords::told(label::PurchaseEnd::NotBoughtYet, held).text);
    // The next parcel's rates are still listed and chosen, Buy & Print free; no "get rates" hint.
    EXPECT_EQ(state->draftTo().name, next);
    EXPECT_FALSE(form.rates().empty());
    EXPECT_TRUE(form.selectedRateID().has_value());
    EXPECT_TRUE(buyEnabled(page));
    EXPECT_FALSE(form.ratesHint().has_value());
    keepPicture(page, QStringLiteral("lost-answer-settled-next-parcel-rated"));
    buy(window);
    EXPECT_EQ(shownBanner(page), "Success!");
    EXPECT_EQ(carrierCount("POST /transactions/"), 2);
    EXPECT_EQ(rows(), 1u);
}

// As above, but the carrier had bought the first label: the look-up records it and the desk
// says so, while what the banner says of the next parcel, and its rates, stay.
TEST_F(LostAnswerTest, NextParcelRatedWhileALostAnswerIsChecked_TheLabelFoundLeavesTheNextParcelsWords)
{
    SignedInWindow window(*this, QSize(1100, 920));
    scanAndRate(window, "55555");
    NewLabelView& page = *window.page();
    NewLabelModel& form = page.model();
    const std::string held = state->draftTo().name;
    boughtThenAnswerLost();
    buyWhileTheListIsHeld(window);

    scanAndWeighTheNext(window);
    form.setSvcClass(shipping::ServiceClass::MediaMail);
    getRatesWhileChecking(window);
    const std::string noMediaMail = "No Media Mail rate came back — pick from the list.";
    EXPECT_EQ(shownBanner(page), noMediaMail);

    carrierControl("POST", "/__control/release", nlohmann::json::object());
    ASSERT_TRUE(waitUntil([&] { return !form.busy() && rows() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !shownNotices(page).empty(); }));
    EXPECT_THAT(shownNotices(page).front(), HasSubstr(held));
    EXPECT_EQ(shownBanner(page), noMediaMail);
    EXPECT_TRUE(form.selectedRateID().has_value());
    EXPECT_TRUE(buyEnabled(page));
    buy(window);
    EXPECT_EQ(shownBanner(page), "Success!");
    EXPECT_EQ(carrierCount("POST /transactions/"), 2);
    EXPECT_EQ(rows(), 2u);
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
    EXPECT_EQ(shownBanner(*window.page()), label::PurchaseWords::told(label::PurchaseEnd::Unknown, buyer).text);
    EXPECT_EQ(requestEntries(), 1u);

    // Rated afresh as soon as it was said; the parcel is still not bought again.
    ASSERT_TRUE(window.page()->model().selectedRateID().has_value());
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
    ASSERT_TRUE(waitUntil([&] { return !shownNotices(next).empty(); }));
    EXPECT_EQ(shownNotices(next),
              std::vector<std::string>{label::RequestedPurchase::foundNotice(buyer + " (invoice 55555)", false)});
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_TRUE(waitUntil([&] { return saidNotPrinted() == 1; }));
}

// Nothing listed a minute after the failure is said as "not bought", and the clerk buys the
// parcel again at the rates fetched afresh; the carrier completes the first request later: after
// the second press's check, before it, or while a look-up of the first reads its list as the
// second is bought. Each press keeps its own rate, entry and label: the first label is still
// found, recorded beside the second and said on a line of its own, so that one can be refunded.
TEST_F(LostAnswerTest, NotBoughtSaidBeforeTheListSettled_ALabelListedLaterIsRecordedAndSaid)
{
    enum class Late { AfterTheSecondCheck, BeforeIt, WhileALookUpCrossesTheSecondPress };
    SignedInWindow window(*this);
    for (const Late when : {Late::AfterTheSecondCheck, Late::BeforeIt, Late::WhileALookUpCrossesTheSecondPress}) {
        SCOPED_TRACE(static_cast<int>(when));
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        state->labelRecovery().setLookUpInterval(state::LabelRecovery::lookUpInterval);
        const std::size_t rowsBefore = rows();
        const std::size_t notPrintedBefore = saidNotPrinted();
        scanAndRate(window, "55555");
        const std::string buyer = state->draftTo().name;
        const std::string first = *window.page()->model().selectedRateID();
        carrierControl("POST", "/__control/faults",
                       {{"method", "POST"}, {"path", "/transactions/"}, {"status", 502}, {"times", 1}});
        buy(window);
        EXPECT_EQ(shownBanner(*window.page()),
                  label::PurchaseWords::told(label::PurchaseEnd::NotBoughtYet, buyer).text);
        // Said, but kept until the carrier's list has settled.
        EXPECT_EQ(requestEntries(), 1u);
        // Offered again at a fresh rate of the same service only.
        ASSERT_TRUE(window.page()->model().selectedRateID().has_value());
        const std::string second = *window.page()->model().selectedRateID();
        EXPECT_NE(second, first);

        // The first request's label arrives at the carrier.
        std::string late;
        const auto listLate = [&] {
            carrierControl(
                "POST", "/__control/transactions",
                nlohmann::json::array({{{"rate", first}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
            // The first press's request never reached the carrier: this is all its rate lists.
            for (const auto& listed : listOfRate(first)) {
                late = listed.value("object_id", "");
            }
        };
        if (when == Late::BeforeIt) {
            listLate();
        }
        ASSERT_TRUE(buyEnabled(*window.page()));
        if (when == Late::WhileALookUpCrossesTheSecondPress) {
            // The first's look-up reads its list while the clerk buys the second.
            holdTheList();
            QSignalSpy lookedUp(&state->labelRecovery(), &state::LabelRecovery::lookedUp);
            (void)state->labelRecovery().lookUp();
            ASSERT_TRUE(listHeld());
            buy(window);
            carrierControl("POST", "/__control/release", nlohmann::json::object());
            ASSERT_TRUE(!lookedUp.isEmpty() || lookedUp.wait(30'000));
        }
        else {
            // This answer is lost too, after the carrier bought.
            boughtThenAnswerLost();
            buy(window);
        }
        EXPECT_EQ(shownBanner(*window.page()), "Success!");
        // The invoice pane no longer says the bought invoice "label filled".
        EXPECT_EQ(state->scanStatus().toStdString(), "");
        ASSERT_EQ(rows(), rowsBefore + 1);
        EXPECT_EQ(requestEntries(), 1u);
        const std::set<std::string> secondRow = loggedTransactions();
        if (when != Late::BeforeIt) {
            listLate();
        }
        state->labelRecovery().setLookUpInterval(std::chrono::milliseconds(50));
        ASSERT_TRUE(waitUntil([&] { return rows() == rowsBefore + 2 && requestEntries() == 0; }));
        std::set<std::string> both;
        for (const std::string& rate : {first, second}) {
            for (const auto& listed : listOfRate(rate)) {
                both.insert(listed.value("object_id", ""));
            }
        }
        ASSERT_EQ(both.size(), 2u);
        std::set<std::string> logged = loggedTransactions();
        for (const std::string& id : both) {
            EXPECT_EQ(logged.erase(id), 1u) << id;
        }
        EXPECT_EQ(carrierCount("POST /transactions/"), 2);
        // Said on a line of its own after the second label's "Success!", with what to do.
        // Said on a line of its own, apart from the second label's "Success!", with what to do.
        ASSERT_TRUE(waitUntil([&] { return shownNotices(*window.page()).size() == 1; }));
        const std::string notice = shownNotices(*window.page()).front();
        EXPECT_THAT(notice, StartsWith("The label for " + buyer +
                                       " (invoice 55555) was bought after all; it is recorded in My Mailing Log, not "
                                       "printed"));
        EXPECT_THAT(notice, HasSubstr("refund one"));
        EXPECT_EQ(shownBanner(*window.page()), "Success!");
        EXPECT_FALSE(state->deskNotices().notices().front().ok);
        state->deskNotices().close(state->deskNotices().notices().front().key);
        // The second press recorded and printed a label of its own, not the first one's; the
        // first is said not printed where it lasts.
        ASSERT_FALSE(late.empty());
        EXPECT_FALSE(secondRow.contains(late));
        for (const std::string& id : both) {
            if (id != late) {
                EXPECT_TRUE(secondRow.contains(id)) << id;
                EXPECT_TRUE(printedOnTheZebra(id)) << id;
            }
        }
        EXPECT_TRUE(waitUntil([&] { return saidNotPrinted() == notPrintedBefore + 1; }));
    }
}

// The carrier refuses a press; the clerk buys the parcel again at the rates fetched afresh, and
// that answer is lost before the carrier has the purchase, which it completes later. The second
// press's check reads its own rate's list, not the first refusal: it is said not bought yet, and
// the label listed later is recorded and said.
TEST_F(LostAnswerTest, ARefusalThenALostAnswer_TheSecondPressIsCheckedOnItsOwnRate)
{
    SignedInWindow window(*this);
    scanAndRate(window, "55555");
    const std::string buyer = state->draftTo().name;
    const std::string first = *window.page()->model().selectedRateID();
    carrierControl("POST", "/__control/scenario", {{"purchase", "error"}});
    buy(window);
    EXPECT_THAT(shownBanner(*window.page()), StartsWith("The label for " + buyer + " was not bought: "));
    ASSERT_TRUE(window.page()->model().selectedRateID().has_value());
    const std::string second = *window.page()->model().selectedRateID();
    EXPECT_NE(second, first);
    keepPicture(*window.page(), QStringLiteral("refused-fresh-rates"));

    carrierControl("POST", "/__control/scenario", {{"purchase", "success"}});
    carrierControl("POST", "/__control/faults",
                   {{"method", "POST"}, {"path", "/transactions/"}, {"status", 502}, {"times", 1}});
    ASSERT_TRUE(buyEnabled(*window.page()));
    buy(window);
    EXPECT_EQ(shownBanner(*window.page()), label::PurchaseWords::told(label::PurchaseEnd::NotBoughtYet, buyer).text);
    EXPECT_EQ(requestEntries(), 1u);

    // The carrier completes the lost request.
    carrierControl("POST", "/__control/transactions",
                   nlohmann::json::array({{{"rate", second}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
    state->labelRecovery().setLookUpInterval(std::chrono::milliseconds(50));
    ASSERT_TRUE(waitUntil([&] { return rows() == 1 && requestEntries() == 0; }));
    EXPECT_EQ(carrierCount("POST /transactions/"), 2);
    ASSERT_TRUE(waitUntil([&] {
        const auto shown = shownNotices(*window.page());
        return shown.size() == 1 && shown.front().find("after all") != std::string::npos;
    }));
    EXPECT_TRUE(waitUntil([&] { return saidNotPrinted() == 1; }));
}

// A press's request fails before the carrier buys (a 502), and a minute on its list has nothing:
// the page says "not bought — you can buy it again", and the clerk buys the parcel at a fresh
// rate. Its entry stays until the carrier's list settles; whatever a later look-up meets of it
// (its buying key replaced or gone, its list refused for good, a purchase stuck past the hour,
// refused or refunded), nothing more is said of it. Only its label, found later, is said: as a
// possible second one.
TEST_F(LostAnswerTest, SaidNotBought_LaterLookUpsSayNothingMoreUnlessItsLabelIsFound)
{
    const std::string otherTestToken = "shippo_test_2222222222222222222222222222222222222222";
    struct Case {
        std::string what;
        // What changes before the look-up, given the first press's rate.
        std::function<void(const std::string&)> meanwhile;
        // Its label can then be found: what lets the look-up list it. None: the look-up settles it.
        std::function<void()> listable;
    };
    const auto listed = [this](const std::string& status) {
        return [this, status](const std::string& rate) {
            carrierControl("POST", "/__control/transactions",
                           nlohmann::json::array({{{"rate", rate},
                                                   {"status", status},
                                                   {"messages", {{{"source", "USPS"}, {"text", "Hard: refused"}}}}}}));
        };
    };
    const std::vector<Case> cases{
        {"its buying key replaced by another of its mode",
         [&](const std::string&) { keys.set(otherTestToken, "Desk test"); },
         [&] { keys.set(state::testing::TestToken, "Desk test"); }},
        {"no key of its mode left",
         [&](const std::string&) {
             keys.set(state::testing::LiveToken, "Live desk");
             keys.deleteKey("Desk test");
         },
         [&] {
             keys.set(state::testing::TestToken, "Desk test");
             keys.deleteKey("Live desk");
         }},
        {"its list refused for good",
         [this](const std::string&) {
             carrierControl("POST", "/__control/faults",
                            {{"method", "GET"}, {"path", "/transactions"}, {"status", 401}, {"body", "Invalid token"}});
         },
         [] {}},
        {"still being bought past the hour",
         [&](const std::string& rate) {
             listed("QUEUED")(rate);
             clock.advance(label::RequestedPurchase::settleTime + std::chrono::minutes(1));
         },
         [] {}},
        {"refused at the carrier", listed("ERROR"), nullptr},
        {"bought and refunded at the carrier", listed("REFUNDED"), nullptr},
    };
    SignedInWindow window(*this);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        const std::size_t rowsBefore = rows();
        scanAndRate(window, "55555");
        NewLabelView& page = *window.page();
        const std::string buyer = state->draftTo().name;
        const std::string first = *page.model().selectedRateID();
        carrierControl("POST", "/__control/faults",
                       {{"method", "POST"}, {"path", "/transactions/"}, {"status", 502}, {"times", 1}});
        buy(window);
        ASSERT_EQ(shownBanner(page), label::PurchaseWords::told(label::PurchaseEnd::NotBoughtYet, buyer).text);
        buy(window);
        ASSERT_EQ(shownBanner(page), "Success!");
        ASSERT_EQ(rows(), rowsBefore + 1);
        ASSERT_EQ(requestEntries(), 1u);
        const auto saidOfBuyer = [&] {
            QCoreApplication::processEvents();
            return std::count_if(errorLog->entries().begin(), errorLog->entries().end(),
                                 [&](const auto& entry) { return entry.detail.find(buyer) != std::string::npos; });
        };
        const auto saidBefore = saidOfBuyer();

        c.meanwhile(first);
        lookUpNow();
        EXPECT_EQ(shownNotices(page), std::vector<std::string>{});
        EXPECT_EQ(shownBanner(page), "Success!");
        EXPECT_EQ(saidOfBuyer(), saidBefore);
        EXPECT_EQ(carrierCount("POST /transactions/"), 2);
        EXPECT_EQ(rows(), rowsBefore + 1);
        EXPECT_EQ(requestEntries(), c.listable ? 1u : 0u);
        if (!c.listable) {
            continue;
        }

        // Its label turns up, and the look-up can list it.
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        c.listable();
        carrierControl(
            "POST", "/__control/transactions",
            nlohmann::json::array({{{"rate", first}, {"label_url", config.apiRoot + "documents/label.zpl"}}}));
        lookUpNow();
        EXPECT_EQ(rows(), rowsBefore + 2);
        EXPECT_EQ(requestEntries(), 0u);
        ASSERT_EQ(shownNotices(page).size(), 1u);
        EXPECT_THAT(shownNotices(page).front(),
                    StartsWith("The label for " + buyer + " (invoice 55555) was bought after all"));
        EXPECT_THAT(shownNotices(page).front(), HasSubstr("If you bought it again, refund one"));
        EXPECT_EQ(saidOfBuyer(), saidBefore + 1);
        EXPECT_THAT(errorLog->entries().front().detail, HasSubstr("It had been said not bought"));
        state->deskNotices().close(state->deskNotices().notices().front().key);
    }
}

// The clerk signs out while a press's lost answer is checked, and the check finds nothing listed
// a minute on: the next clerk's page says "not bought — you can buy it again". When the carrier's
// list later settles without a label (the purchase refused, or nothing listed past the hour), the
// look-up says nothing more, and the line stays until the clerk closes it.
TEST_F(LostAnswerTest, SaidNotBoughtToTheNextClerk_TheListSettlesWithoutALabel_TheLineStays)
{
    SignedInWindow window(*this);
    for (const bool refused : {true, false}) {
        SCOPED_TRACE(refused ? "refused at the carrier" : "nothing listed past the hour");
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        scanAndRate(window, "55555");
        const std::string buyer = state->draftTo().name;
        const std::string rate = *window.page()->model().selectedRateID();
        carrierControl("POST", "/__control/faults",
                       {{"method", "POST"}, {"path", "/transactions/"}, {"status", 502}, {"times", 1}});
        holdTheList();
        window.press("buyPushButton");
        ASSERT_TRUE(listHeld());
        const QPointer<NewLabelModel> handedOver = window.signOutAndIn();
        NewLabelView& next = *window.page();
        carrierControl("POST", "/__control/release", nlohmann::json::object());
        const std::vector<std::string> notBought{
            label::PurchaseWords::told(label::PurchaseEnd::NotBoughtYet, buyer + " (invoice 55555)").text};
        ASSERT_TRUE(waitUntil([&] { return handedOver.isNull() && shownNotices(next) == notBought; }))
            << ::testing::PrintToString(shownNotices(next));
        ASSERT_EQ(requestEntries(), 1u);

        if (refused) {
            carrierControl("POST", "/__control/transactions",
                           nlohmann::json::array({{{"rate", rate},
                                                   {"status", "ERROR"},
                                                   {"messages", {{{"source", "USPS"}, {"text", "Hard: refused"}}}}}}));
        }
        else {
            clock.advance(label::RequestedPurchase::settleTime + std::chrono::minutes(1));
        }
        lookUpNow();
        EXPECT_EQ(requestEntries(), 0u);
        EXPECT_EQ(shownNotices(next), notBought);
        EXPECT_EQ(carrierCount("POST /transactions/"), 1);
        EXPECT_EQ(rows(), 0u);
        state->deskNotices().close(rate);
    }
}

} // namespace postwick::gui::newlabel
