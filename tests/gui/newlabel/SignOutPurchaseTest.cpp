// A purchase still waiting for the carrier when the clerk signs out: what the next clerk's page
// keeps, is told and is shown, through the main window, the carrier-API stand-in (its gate holds
// the purchase), the tests' cupsd and a scripted print dialog.
#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "SignedInFixture.h"
#include "core/portal/QuillonInvoice.h"
#include "core/printing/LabelPrinter.h"
#include "gui/brand/CarrierButton.h"
#include "support/ScopedEnvironment.h"
#include "support/SilentListener.h"
#include "support/SpooledJobs.h"

namespace postwick::gui::newlabel {

using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

class SignOutPurchaseTest : public SignedInNewLabelTest {
protected:
    explicit SignOutPurchaseTest(printing::SpoolerTimeLimits limits = {})
        : SignedInNewLabelTest(limits)
    {
        settings.setValue("printer.zebraQueue", std::string("Zebra_ZD420"));
    }

    // Rates for the page's form as it stands; the cheapest of the class is selected.
    void rate(NewLabelModel& page, bool intlConfirmed = false)
    {
        run(page.fetchRates(intlConfirmed));
        ASSERT_TRUE(page.selectedRateID()) << (page.banner() ? page.banner()->text : "");
    }

    // The clerk presses Buy & Print; while the carrier holds the purchase the clerk signs out
    // and the next one signs in. The model the page handed over.
    QPointer<NewLabelModel> buyThenSignOut(SignedInWindow& window)
    {
        const int bought = carrierCount("POST /transactions/");
        gate("/transactions*");
        window.press("buyPushButton");
        EXPECT_TRUE(waitUntil([&] { return carrierCount("POST /transactions/") == bought + 1; }));
        return window.signOutAndIn();
    }

    template <typename Widget>
    [[nodiscard]] static Widget& find(const NewLabelView& page, const char* name)
    {
        auto* widget = page.findChild<Widget*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return *widget;
    }

    [[nodiscard]] static std::string shownText(const NewLabelView& page, const char* name)
    {
        return find<QLineEdit>(page, name).text().toStdString();
    }

    // The banner as the rates panel shows it; nothing while it is hidden.
    [[nodiscard]] static std::optional<std::string> shownBanner(const NewLabelView& page)
    {
        if (find<QWidget>(page, "bannerWidget").isHidden()) {
            return std::nullopt;
        }
        return find<QLabel>(page, "bannerLabel").text().toStdString();
    }

    // The clerk types over what the field shows.
    static void typeOver(QLineEdit& edit, const QString& text)
    {
        edit.setFocus();
        edit.selectAll();
        QTest::keyClicks(&edit, text);
    }

    [[nodiscard]] stores::ShipmentRecord latest() const
    {
        const auto all = log->rows("", 100);
        EXPECT_FALSE(all.empty());
        return *std::max_element(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    }

    // The newest error-log entry of the context among those added after the first `before`.
    [[nodiscard]] std::optional<stores::APIErrorEntry> addedError(std::size_t before, const std::string& context)
    {
        std::optional<stores::APIErrorEntry> found;
        (void)waitUntil([&] {
            const auto& entries = errorLog->entries();
            const auto added = entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - before);
            const auto it = std::find_if(entries.begin(), added, [&](const auto& e) { return e.context == context; });
            found = it == added ? std::nullopt : std::optional(*it);
            return found.has_value();
        });
        return found;
    }

    // Alerts shown, but for Sign Out's own (the portal stand-in may keep its data).
    [[nodiscard]] std::size_t purchaseAlerts()
    {
        QCoreApplication::processEvents();
        const auto shown = prompter.alerts();
        return static_cast<std::size_t>(std::count_if(shown.begin(), shown.end(), [](const platform::Alert& alert) {
            return !alert.message.starts_with("Sign Out:");
        }));
    }
    // What the alerts said, for a failure's message.
    [[nodiscard]] std::string alertTexts()
    {
        std::string texts;
        for (const platform::Alert& alert : prompter.alerts()) {
            texts += alert.message + "\n";
        }
        return texts;
    }
};

TEST_F(SignOutPurchaseTest, Usps_TheNextPageIsToldAndLosesOnlyWhatStillHoldsTheBoughtLabel)
{
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    for (const bool nextClerkTypes : {false, true}) {
        SCOPED_TRACE(nextClerkTypes ? "the next clerk typed" : "untouched");
        // A scanned invoice fills the recipient and the reference; the clerk rates and buys.
        postwick::portal::QuillonInvoice invoice;
        invoice.invoiceID = nextClerkTypes ? "Q-2002" : "Q-1001";
        invoice.buyerName = "Ann Lee";
        invoice.address = recipient();
        state->fillFromInvoice(invoice);
        NewLabelModel& first = window.page()->model();
        first.setShipDate(std::chrono::system_clock::now());
        completeForm(first);
        rate(first);
        ASSERT_EQ(first.reference(), invoice.invoiceID);
        const std::size_t alertsBefore = purchaseAlerts();
        const std::size_t rowsBefore = log->rows("", 100).size();

        const QPointer<NewLabelModel> handedOver = buyThenSignOut(window);
        ASSERT_NE(window.page(), nullptr);
        NewLabelView& next = *window.page();
        // The parcel being bought is not offered to the next clerk, not even while it is bought.
        EXPECT_EQ(shownText(next, "nameLineEdit"), "");
        EXPECT_EQ(shownText(next, "referenceLineEdit"), "");
        if (nextClerkTypes) {
            typeOver(find<QLineEdit>(next, "nameLineEdit"), QStringLiteral("Bo Park"));
            typeOver(find<QLineEdit>(next, "referenceLineEdit"), QStringLiteral("INV-9"));
        }
        release();
        ASSERT_TRUE(waitUntil([&] { return handedOver.isNull(); }));

        // Recorded and printed once, as before.
        ASSERT_EQ(log->rows("", 100).size(), rowsBefore + 1);
        const stores::ShipmentRecord row = latest();
        EXPECT_EQ(row.reference, invoice.invoiceID);
        const std::optional<std::string> label = log->zpl(row.id);
        ASSERT_TRUE(label);
        EXPECT_TRUE(test::waitForSpooledJob(test::spooledJobsFolder("zebra"),
                                            printing::LabelPrinter::preparedZPL(*label, true)));
        if (nextClerkTypes) {
            EXPECT_EQ(shownText(next, "nameLineEdit"), "Bo Park");
            EXPECT_EQ(shownText(next, "street1LineEdit"), "");
            EXPECT_EQ(shownText(next, "referenceLineEdit"), "INV-9");
        }
        else {
            EXPECT_EQ(state->draftTo(), ShippoAddress{});
            EXPECT_EQ(shownText(next, "nameLineEdit"), "");
            EXPECT_EQ(shownText(next, "referenceLineEdit"), "");
        }
        // Nothing else signs in with the bought invoice's number.
        EXPECT_EQ(state->draftReference(), QString());
        ASSERT_TRUE(waitUntil([&] { return !shownNotices(next).empty(); }));
        EXPECT_EQ(shownNotices(next),
                  std::vector<std::string>{"The label for Ann Lee (invoice " + invoice.invoiceID +
                                           ") bought before Sign Out is recorded in My Mailing Log. It was sent to "
                                           "the printer."});
        EXPECT_TRUE(state->deskNotices().notices().front().ok);
        state->deskNotices().close(state->deskNotices().notices().front().key);
        EXPECT_EQ(purchaseAlerts(), alertsBefore) << alertTexts();
        EXPECT_TRUE(desktop.pdfPrinter.jobs().empty());
    }
}

// The clerk scans an invoice, weighs, validates and buys; the carrier holds the purchase while
// the clerk signs out and the next one signs in at once. The next page opens on an empty form,
// consistent for either carrier, and the same invoice scanned again cannot be bought twice.
TEST_F(SignOutPurchaseTest, SignOutWhileBuying_TheNextPageOpensEmpty_TheSameInvoiceIsNotBoughtAgain)
{
    struct Case {
        Carrier carrier;
        bool abroad;
    };
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    for (const Case c : {Case{Carrier::Usps, false}, Case{Carrier::Fedex, true}}) {
        SCOPED_TRACE(c.abroad ? "FedEx abroad" : "USPS");
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        const std::size_t rowsBefore = log->rows("", 100).size();
        // Scans the invoice (as the scanner or the invoice pane's Look Up do), weighs it and
        // validates: the rates come, the cheapest selected.
        const auto prepare = [&](NewLabelView& page) {
            NewLabelModel& form = page.model();
            form.setShipDate(std::chrono::system_clock::now());
            form.switchCarrier(c.carrier);
            state->handleInvoiceScan(QStringLiteral("https://") + QString::fromStdString(config.invoiceShortLinkHost) +
                                     QStringLiteral("/i1234"));
            ASSERT_TRUE(waitUntil([&] { return !state->scanBusy() && form.reference() == "1234"; }))
                << state->scanStatus().toStdString();
            if (c.abroad) {
                ShippoAddress abroadTo = fixture::abroad();
                abroadTo.name = state->draftTo().name;
                state->setDraftTo(abroadTo);
            }
            form.setDimLength("10");
            form.setDimWidth("6");
            form.setDimHeight("4");
            if (c.abroad) {
                // (Abroad, rating asks for the paperwork first: confirmed here.)
                form.setWeightLb("2");
                rate(form, true);
                return;
            }
            weighAndValidate(window);
        };
        prepare(*window.page());
        const std::string buyer = state->draftTo().name;
        ASSERT_FALSE(buyer.empty());
        ASSERT_TRUE(state->scannedInvoice());

        const QPointer<NewLabelModel> handedOver = buyThenSignOut(window);
        ASSERT_NE(window.page(), nullptr);
        NewLabelView& next = *window.page();
        // An empty form: no recipient, reference, invoice or rates, laid out as for a domestic
        // USPS parcel.
        EXPECT_EQ(shownText(next, "nameLineEdit"), "");
        EXPECT_EQ(shownText(next, "street1LineEdit"), "");
        EXPECT_EQ(shownText(next, "referenceLineEdit"), "");
        EXPECT_FALSE(state->scannedInvoice());
        EXPECT_EQ(next.findChild<QWidget*>(QStringLiteral("invoiceGroupBox")), nullptr);
        EXPECT_FALSE(find<QAbstractButton>(next, "buyPushButton").isEnabled());
        EXPECT_TRUE(find<brand::CarrierButton>(next, "uspsCarrierButton").selected());
        EXPECT_FALSE(find<QWidget>(next, "customsGroupBox").isVisible());
        EXPECT_GT(find<QComboBox>(next, "classComboBox").count(), 0);
        EXPECT_GE(find<QComboBox>(next, "classComboBox").currentIndex(), 0);
        EXPECT_EQ(find<QAbstractButton>(next, "validatePushButton").text(), QStringLiteral("Validate"));

        // The next clerk scans the same invoice and gets as far as buying it: refused while the
        // first purchase runs.
        prepare(next);
        window.press("buyPushButton");
        const std::optional<std::string> refused = shownBanner(next);
        EXPECT_EQ(refused, label::HandedOverPurchase::stillBeingBought(buyer));
        EXPECT_FALSE(next.model().busy());
        release();
        ASSERT_TRUE(waitUntil([&] { return handedOver.isNull(); }));

        EXPECT_EQ(carrierCount("POST /transactions/"), 1);
        const auto rows = log->rows("", 100);
        ASSERT_EQ(rows.size(), rowsBefore + 1);
        EXPECT_EQ(latest().reference, "1234");
        // Bought: the same invoice is taken from the page again, and the desk's word about the
        // purchase takes the place of the refusal that waited for it.
        EXPECT_EQ(shownText(next, "referenceLineEdit"), "");
        ASSERT_TRUE(waitUntil([&] { return shownNotices(next).size() == 1; }));
        EXPECT_EQ(shownBanner(next), std::nullopt);
        state->deskNotices().close(state->deskNotices().notices().front().key);
    }
}

// A page that opens on a recipient abroad (the last session's draft, one the clerk edited
// while a purchase ran) is laid out for it: customs, the destination's classes, Get Rates.
TEST_F(SignOutPurchaseTest, PageOpensOnARecipientAbroad_LaidOutForIt)
{
    state->setDraftTo(fixture::abroad());
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    const NewLabelView& page = *window.page();
    EXPECT_TRUE(find<brand::CarrierButton>(page, "uspsCarrierButton").selected());
    EXPECT_TRUE(find<QWidget>(page, "customsGroupBox").isVisible());
    EXPECT_GT(find<QComboBox>(page, "classComboBox").count(), 0);
    EXPECT_GE(find<QComboBox>(page, "classComboBox").currentIndex(), 0);
    EXPECT_EQ(page.model().svcClass(), shipping::ServiceClass::PriorityIntl);
    EXPECT_EQ(find<QAbstractButton>(page, "validatePushButton").text(), QStringLiteral("Get Rates"));
}

TEST_F(SignOutPurchaseTest, Fedex_NoDialogAfterSignOut_TheNoticeAndTheErrorLogSayWhatWasNotPrinted)
{
    struct Case {
        bool international;
        std::string recipient;
        std::string notPrinted;
    };
    const std::vector<Case> cases{
        {false, "Ann Lee", "PDF label for Ann Lee (tracking %) bought before Sign Out was not printed"},
        {true, "Marie Roy",
         "PDF label and commercial invoice for Marie Roy (tracking %) bought before Sign Out were not printed"},
    };
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recipient);
        NewLabelModel& first = window.page()->model();
        first.setShipDate(std::chrono::system_clock::now());
        if (c.international) {
            fillAbroad(first, Carrier::Fedex);
        }
        else {
            first.switchCarrier(Carrier::Fedex);
            completeForm(first);
        }
        rate(first, c.international);
        const std::size_t alertsBefore = purchaseAlerts();
        const std::size_t errorsBefore = errorLog->entries().size();

        const QPointer<NewLabelModel> handedOver = buyThenSignOut(window);
        ASSERT_NE(window.page(), nullptr);
        NewLabelView& next = *window.page();
        release();
        ASSERT_TRUE(waitUntil([&] { return handedOver.isNull(); }));

        // The row holds both documents for a reprint; no dialog opened for them.
        const stores::ShipmentRecord row = latest();
        EXPECT_EQ(row.carrier, "FedEx");
        const std::optional<std::string> label = log->zpl(row.id);
        ASSERT_TRUE(label);
        EXPECT_THAT(*label, StartsWith("%PDF"));
        EXPECT_EQ(log->customsPDF(row.id).has_value(), c.international);
        EXPECT_TRUE(desktop.pdfPrinter.jobs().empty());
        EXPECT_EQ(purchaseAlerts(), alertsBefore) << alertTexts();

        std::string notPrinted = c.notPrinted;
        notPrinted.replace(notPrinted.find('%'), 1, row.tracking);
        const std::optional<stores::APIErrorEntry> entry = addedError(errorsBefore, "Print Label");
        ASSERT_TRUE(entry);
        EXPECT_THAT(entry->detail, HasSubstr(notPrinted));
        EXPECT_THAT(entry->detail, HasSubstr("from My Mailing Log"));
        ASSERT_TRUE(waitUntil([&] { return shownNotices(next).size() == 1; }));
        const std::string notice = shownNotices(next).front();
        // No invoice: the line names the purchase by its time.
        EXPECT_THAT(notice, StartsWith("The label for " + c.recipient +
                                       " (06/15/26, 2:00 PM) bought before Sign Out is recorded in My Mailing Log. "
                                       "Its PDF label"));
        EXPECT_THAT(notice, HasSubstr(c.international ? "were not printed — reprint them from My Mailing Log."
                                                      : "was not printed — reprint it from My Mailing Log."));
        EXPECT_FALSE(state->deskNotices().notices().front().ok);
        state->deskNotices().close(state->deskNotices().notices().front().key);
        EXPECT_EQ(state->draftTo(), ShippoAddress{});
    }
}

// Every outcome of a purchase handed over at Sign Out reaches the next clerk's page by name, and
// the error log names the parcel in words; no alert opens in front of the next clerk.
// A spooler that takes the label's job and never answers, with limits that leave the next clerk
// time to sign in and act before the print is given up.
class SignOutSilentSpoolerTest : public SignOutPurchaseTest {
protected:
    static constexpr std::chrono::seconds spoolerWait{30};

    SignOutSilentSpoolerTest()
        : SignOutPurchaseTest({spoolerWait, spoolerWait})
    {
    }

    test::SilentListener scheduler;
    test::ScopedEnvironment server{"CUPS_SERVER", scheduler.address().c_str()};
};

// The clerk buys, the spooler holds the label, the clerk signs out; the next clerk refunds the
// row from My Mailing Log before the print is given up. What the next page is then told of the
// purchase asks nobody to print it; the print's failure stays in the error log.
TEST_F(SignOutSilentSpoolerTest, RowRefundedWhileItsLabelPrints_NoLineAsksToPrintIt)
{
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    NewLabelModel& first = window.page()->model();
    first.setShipDate(std::chrono::system_clock::now());
    completeForm(first);
    first.setReference("INV-8");
    rate(first);
    const std::size_t errorsBefore = errorLog->entries().size();
    window.press("buyPushButton");
    ASSERT_TRUE(waitUntil([&] { return log->rows("", 100).size() == 1; }));
    const QPointer<NewLabelModel> handedOver = window.signOutAndIn();
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& next = *window.page();

    MailingLogTab tab(*this, next);
    ASSERT_TRUE(tab.ready());
    ASSERT_TRUE(tab.lists(1));
    tab.act(latest(), "refundPushButton", QStringLiteral("Refund queued"));
    ASSERT_FALSE(handedOver.isNull()) << "the label is no longer printing";
    tab.leave();
    // The spooler's limit passes: the print is given up and the purchase ends.
    ASSERT_TRUE(QTest::qWaitFor([&] { return handedOver.isNull(); }, 3 * 60'000));
    const std::optional<stores::APIErrorEntry> printFailed = addedError(errorsBefore, "Print Label");
    ASSERT_TRUE(printFailed);
    EXPECT_THAT(printFailed->detail, HasSubstr("Zebra_ZD420"));
    EXPECT_THAT(shownNotices(next), ::testing::IsEmpty());
    EXPECT_EQ(latest().status, stores::ShipmentRecord::statusRefundPending);
    EXPECT_EQ(carrierCount("POST /transactions/"), 1);
    EXPECT_EQ(carrierCount("POST /refunds/"), 1);
}

TEST_F(SignOutPurchaseTest, FailureAfterSignOut_NoAlert_EveryOutcomeIsToldByName)
{
    struct Case {
        std::string what;
        nlohmann::json scenario;
        nlohmann::json fault;
        bool bought;
        // What the next page says when nothing was bought.
        std::string told;
    };
    const std::vector<Case> cases{
        {"label gone",
         {{"purchase", "success"}},
         {{"method", "GET"}, {"path", "/documents/*"}, {"status", 404}, {"body", "gone"}},
         true,
         ""},
        {"refused",
         {{"purchase", "error"}},
         nullptr,
         false,
         "The label for Ann Lee (invoice INV-77) was not bought: The selected shipment date must be within 7 days "
         "of today."},
        {"answered 504, nothing bought",
         {{"purchase", "success"}},
         {{"method", "POST"}, {"path", "/transactions/"}, {"status", 504}, {"times", 1}},
         false,
         "The label for Ann Lee (invoice INV-77) was not bought — you can buy it again."},
    };
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        carrierControl("POST", "/__control/reset", nlohmann::json::object());
        NewLabelModel& first = window.page()->model();
        first.setShipDate(std::chrono::system_clock::now());
        completeForm(first);
        first.setReference("INV-77");
        rate(first);
        carrierControl("POST", "/__control/scenario", c.scenario);
        if (!c.fault.is_null()) {
            carrierControl("POST", "/__control/faults", c.fault);
        }
        const std::size_t alertsBefore = purchaseAlerts();
        const std::size_t errorsBefore = errorLog->entries().size();
        const std::size_t rowsBefore = log->rows("", 100).size();

        const QPointer<NewLabelModel> handedOver = buyThenSignOut(window);
        ASSERT_NE(window.page(), nullptr);
        NewLabelView& next = *window.page();
        // The next clerk enters the same invoice while the purchase is still held.
        next.model().setReference("INV-77");
        release();
        ASSERT_TRUE(waitUntil([&] { return handedOver.isNull(); }));

        EXPECT_TRUE(addedError(errorsBefore, "Buy & Print"));
        EXPECT_EQ(purchaseAlerts(), alertsBefore) << alertTexts();
        // Each line of the purchase names the parcel and says what happened in words.
        const auto& entries = errorLog->entries();
        for (auto entry = entries.begin();
             entry != entries.begin() + static_cast<std::ptrdiff_t>(entries.size() - errorsBefore); ++entry) {
            if (entry->context == "Buy & Print") {
                EXPECT_THAT(entry->detail, HasSubstr("Ann Lee"));
                EXPECT_THAT(entry->detail, Not(EndsWith(": ")));
            }
        }
        EXPECT_EQ(log->rows("", 100).size(), rowsBefore + (c.bought ? 1 : 0));
        ASSERT_TRUE(waitUntil([&] { return shownNotices(next).size() == 1; }));
        const std::string notice = shownNotices(next).front();
        EXPECT_FALSE(state->deskNotices().notices().front().ok);
        state->deskNotices().close(state->deskNotices().notices().front().key);
        if (c.bought) {
            EXPECT_THAT(notice, StartsWith("The label for Ann Lee (invoice INV-77) bought before Sign Out was not "
                                           "printed: Shippo HTTP 404"));
            EXPECT_THAT(notice, EndsWith(" — the label is recorded in My Mailing Log; reprint or refund it there."));
            EXPECT_EQ(state->draftTo(), ShippoAddress{});
        }
        else {
            // Nothing was bought, and the next page says so; the parcel left the draft at Sign
            // Out all the same.
            EXPECT_EQ(notice, c.told);
            // Nothing was bought: the parcel's reference stays where the clerk entered it.
            EXPECT_EQ(next.model().reference(), "INV-77");
            EXPECT_EQ(state->draftTo(), ShippoAddress{});
        }
    }
}

// Purchases handed over at Sign Out that end while the sign-in screen shows: every one of them
// reaches the next sign-in, even after the program was closed at the sign-in screen.
TEST_F(SignOutPurchaseTest, EndedWhileNobodyIsSignedIn_EveryOutcomeReachesTheNextSignInAfterAClose)
{
    carrierControl("POST", "/__control/scenario", {{"purchase", "error"}});
    auto window = std::make_unique<SignedInWindow>(*this);
    std::vector<QPointer<NewLabelModel>> handedOver;
    for (const auto& [name, reference] : {std::pair{"Ann Lee", "INV-77"}, std::pair{"Bob Ray", "INV-78"}}) {
        ASSERT_NE(window->page(), nullptr);
        NewLabelModel& page = window->page()->model();
        page.setShipDate(std::chrono::system_clock::now());
        completeForm(page);
        ShippoAddress to = recipient();
        to.name = name;
        state->setDraftTo(to);
        page.setReference(reference);
        rate(page);
        const int bought = carrierCount("POST /transactions/");
        gate("/transactions*");
        window->press("buyPushButton");
        ASSERT_TRUE(waitUntil([&] { return carrierCount("POST /transactions/") == bought + 1; }));
        // The first clerk hands over to the second; the second signs out and nobody signs in.
        handedOver.push_back(handedOver.empty() ? window->signOutAndIn() : window->signOut());
    }
    ASSERT_EQ(state->flow(), state::AppFlow::Login);
    release();
    ASSERT_TRUE(waitUntil([&] { return handedOver[0].isNull() && handedOver[1].isNull(); }));
    const std::string refused = "was not bought: The selected shipment date must be within 7 days of today.";
    // Kept at once, each under its purchase: neither waits in memory for a page.
    EXPECT_THAT(deskNotices(), ::testing::UnorderedElementsAre("The label for Ann Lee (invoice INV-77) " + refused,
                                                               "The label for Bob Ray (invoice INV-78) " + refused));

    // The program is closed at the sign-in screen, and started again.
    window.reset();
    model.reset();
    startAgain();
    window = std::make_unique<SignedInWindow>(*this);
    ASSERT_NE(window->page(), nullptr);
    // Each on a line of its own, in the order the carrier answered; the form's banner is its own.
    ASSERT_TRUE(waitUntil([&] { return shownNotices(*window->page()).size() == 2; }));
    EXPECT_THAT(shownNotices(*window->page()),
                ::testing::UnorderedElementsAre("The label for Ann Lee (invoice INV-77) " + refused,
                                                "The label for Bob Ray (invoice INV-78) " + refused));
    EXPECT_EQ(window->page()->model().banner(), std::nullopt);
    EXPECT_EQ(carrierCount("POST /transactions/"), 2);
    keepPicture(*window->page(), QStringLiteral("ended-while-signed-out"));

    // They last until the clerk has them: the next sign-in still shows them; the clerk closes
    // them from the keyboard, and they are gone for good.
    (void)window->signOutAndIn();
    ASSERT_NE(window->page(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(*window->page()).size() == 2; }));
    auto* firstClose = window->page()->findChild<QPushButton*>(QStringLiteral("closeNoticeButton"));
    ASSERT_NE(firstClose, nullptr);
    firstClose->setFocus(Qt::TabFocusReason);
    QTest::keyClick(firstClose, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(*window->page()).size() == 1; }));
    // The focus moved to the line in its place.
    QWidget* focused = window->page()->window()->focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName(), QStringLiteral("closeNoticeButton"));
    QTest::keyClick(focused, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return shownNotices(*window->page()).empty(); }));
    window.reset();
    model.reset();
    startAgain();
    window = std::make_unique<SignedInWindow>(*this);
    ASSERT_NE(window->page(), nullptr);
    EXPECT_TRUE(shownNotices(*window->page()).empty());
    EXPECT_TRUE(deskNotices().empty());
}

TEST_F(SignOutPurchaseTest, NoticeWhileTheNextPageValidates_ShownWithTheValidationsOutcome)
{
    SignedInWindow window(*this);
    ASSERT_NE(window.page(), nullptr);
    NewLabelModel& first = window.page()->model();
    first.setShipDate(std::chrono::system_clock::now());
    completeForm(first);
    rate(first);
    const QPointer<NewLabelModel> handedOver = buyThenSignOut(window);
    ASSERT_NE(window.page(), nullptr);
    NewLabelView& next = *window.page();

    // The next clerk validates another recipient; the carrier's version drops the flat number, so
    // the page asks which to keep, and the purchase ends while it asks.
    carrierControl("POST", "/__control/scenario", {{"validation", "corrected"}});
    prompter.holdOpen(true);
    ShippoAddress other = recipient();
    other.name = "Bo Park";
    other.street1 = "12 Oak St Apt 4";
    state->setDraftTo(other);
    window.press("validatePushButton");
    ASSERT_TRUE(waitUntil([&] { return purchaseAlerts() == 1; }));
    release();
    ASSERT_TRUE(waitUntil([&] { return handedOver.isNull(); }));
    ASSERT_TRUE(next.model().busy());

    // Kept as typed (and Sign Out's own alert, if the portal stand-in kept its data, closed).
    while (prompter.answerHeld(0)) {
    }
    ASSERT_TRUE(waitUntil([&] { return !next.model().busy() && shownBanner(next) != std::nullopt; }));
    QCoreApplication::processEvents();
    // The validation's outcome in the banner, the purchase's on its own line above the form.
    const std::optional<std::string> banner = shownBanner(next);
    ASSERT_TRUE(banner);
    EXPECT_THAT(*banner, StartsWith("Address valid — add a weight"));
    EXPECT_THAT(*banner, Not(HasSubstr("Ann Lee")));
    EXPECT_EQ(shownNotices(next),
              std::vector<std::string>{"The label for Ann Lee (06/15/26, 2:00 PM) bought before Sign Out is recorded "
                                       "in My Mailing Log. It was sent to the printer."});
    EXPECT_EQ(state->draftTo().name, "Bo Park");
}

} // namespace postwick::gui::newlabel
