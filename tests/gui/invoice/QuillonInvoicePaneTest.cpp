// The invoice pane over the application state: what it shows of the state's scan fields,
// and its manual look-up through the real scan road.
#include "gui/invoice/QuillonInvoicePane.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "core/stores/PostalContact.h"
#include "gui/common/Theme.h"
#include "support/gui/AppStateFixture.h"
#include "support/gui/PatientTimings.h"

namespace postwick::gui::invoice {
namespace {

using state::testing::AppStateFixture;
using state::testing::Password;
using state::testing::User;

using postwick::portal::QuillonInvoice;

// Builds an invoice with a fixed number, buyer and address and the given count of items.
// invoice(0) is the bare invoice that the line cases start from.
QuillonInvoice invoice(std::size_t items)
{
    QuillonInvoice result;
    result.invoiceID = "12345";
    result.buyerName = "Ada Lovelace";
    result.address.name = "Ada Lovelace";
    result.address.street1 = "12 Crescent Road";
    result.address.city = "Austin";
    result.address.state = "TX";
    result.address.zip = "78701";
    for (std::size_t i = 0; i < items; ++i) {
        // Item i gets id i, title "Lot i", quantity "1" and total "$10.00"; for example, the last
        // of three is "2" / "Lot 2".
        result.items.push_back({std::to_string(i), "Lot " + std::to_string(i), "1", "$10.00"});
    }
    return result;
}

class QuillonInvoicePaneTest : public AppStateFixture {
protected:
    [[nodiscard]] QString text(const char* name) const
    {
        auto* label = pane.findChild<QLabel*>(QString::fromUtf8(name));
        return label != nullptr ? label->text() : QStringLiteral("<none>");
    }
    [[nodiscard]] bool visible(const char* name) const
    {
        auto* widget = pane.findChild<QWidget*>(QString::fromUtf8(name));
        // isVisibleTo the pane answers as if the pane were shown, so the check also works in a
        // test that never calls show().
        return widget != nullptr && widget->isVisibleTo(&pane);
    }
    [[nodiscard]] QColor colour(const char* name) const
    {
        // Reads the WindowText role of the label's palette, which is where the pane's status and
        // flag colours are compared against Theme. The label is dereferenced without a null check.
        return pane.findChild<QLabel*>(QString::fromUtf8(name))->palette().color(QPalette::WindowText);
    }

    [[nodiscard]] std::string shownInvoice() const
    {
        auto* box = pane.findChild<QGroupBox*>(QStringLiteral("invoiceGroupBox"));
        return box != nullptr ? box->title().toStdString() : "<none>";
    }
    [[nodiscard]] bool loadingShown() const
    {
        // Loading is judged from the headline, and each call also checks that the spinner agrees
        // with it, so one call tests both.
        const bool loading = text("headlineLabel") == QStringLiteral("Loading from quillon…");
        EXPECT_EQ(visible("busyProgressBar"), loading);
        return loading;
    }
    // Types the code into the pane's field and presses Return; the look-up's end is awaited
    // when asked.
    void lookUpTyped(const QString& code, bool wait = true)
    {
        // The spy exists before the key press, so a look-up that ends during the press is still
        // counted.
        QSignalSpy ended(state, &state::AppState::scanTaskEnded);
        field->setText(code);
        QTest::keyClick(field, Qt::Key_Return);
        if (wait) {
            // lookUpWaitLimit's count is passed as the int that QSignalSpy::wait reads as
            // milliseconds.
            ASSERT_TRUE(ended.wait(static_cast<int>(test::lookUpWaitLimit().count()))) << code.toStdString();
        }
    }

    QuillonInvoicePane pane{*state};
    // Members are initialised in declaration order, so the pane over the fixture's state exists
    // before its field and button are looked up in it.
    QLineEdit* field = pane.findChild<QLineEdit*>(QStringLiteral("invoiceLineEdit"));
    QPushButton* lookUp = pane.findChild<QPushButton*>(QStringLiteral("lookUpPushButton"));
};

TEST_F(QuillonInvoicePaneTest, IdleBusySuccessFailure_HeaderStatusAndInvoice)
{
    pane.show();
    // Idle: waiting, no spinner, no status, no invoice.
    EXPECT_EQ(text("headlineLabel"), QStringLiteral("Waiting for QR scan"));
    EXPECT_FALSE(visible("busyProgressBar"));
    EXPECT_FALSE(visible("statusLabel"));
    EXPECT_EQ(pane.findChild<QGroupBox*>(), nullptr);
    EXPECT_EQ(field->placeholderText(), QStringLiteral("Invoice #"));

    // Busy: loading headline, spinner, Look Up off even with text, status in orange.
    field->setText(QStringLiteral("12345"));
    // While idle, any text in the field is enough to enable Look Up.
    EXPECT_TRUE(lookUp->isEnabled());
    // setScanBusy alone switches the pane to its loading look, even though no look-up was started
    // through the pane.
    state->setScanBusy(true);
    state->setScanStatus(QStringLiteral("Loading invoice 12345 from quillon…"));
    EXPECT_EQ(text("headlineLabel"), QStringLiteral("Loading from quillon…"));
    EXPECT_TRUE(visible("busyProgressBar"));
    EXPECT_TRUE(pane.findChild<QLabel*>(QStringLiteral("scanIconLabel"))->property("busy").toBool());
    // Busy overrides the field's text and turns Look Up off.
    EXPECT_FALSE(lookUp->isEnabled());
    EXPECT_TRUE(visible("statusLabel"));
    EXPECT_EQ(colour("statusLabel"), gui::Theme::orange());

    // Success: green status and the invoice.
    state->setScannedInvoice(invoice(1));
    state->setScanStatus(QStringLiteral("Invoice 12345: Ada Lovelace — label filled."));
    state->setScanBusy(false);
    // With busy false in both, the status turns green for this success message and orange for the
    // failure message below, so the colour follows the status itself.
    EXPECT_EQ(colour("statusLabel"), gui::Theme::green());
    auto* box = pane.findChild<QGroupBox*>(QStringLiteral("invoiceGroupBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), QStringLiteral("Invoice 12345"));
    EXPECT_EQ(text("buyerLabel"), QStringLiteral("Ada Lovelace"));
    // The address joins the street, then city, state and zip, on one line.
    EXPECT_EQ(text("addressLabel"), QStringLiteral("12 Crescent Road, Austin TX 78701"));
    EXPECT_TRUE(lookUp->isEnabled());

    // Failure: orange status.
    state->setScanStatus(QStringLiteral("Can't reach quillon — connect to the VPN and try again."));
    EXPECT_EQ(colour("statusLabel"), gui::Theme::orange());
}

TEST_F(QuillonInvoicePaneTest, InvoiceLines_ShownOnlyWhenTheyHaveSomething)
{
    // Each case edits a copy of the bare invoice, then checks that the matching line appears with
    // the expected text.
    struct Case {
        const char* name;
        std::function<void(QuillonInvoice&)> change;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"bare invoice", [](QuillonInvoice&) {},
         [&] {
             for (const char* line : {"paidRow", "shippingRow", "trackingLabel", "flagsLabel", "notesHeadingLabel",
                                      "itemCountLabel", "itemsScrollArea"}) {
                 // A bare invoice shows none of these lines; each later case turns on one of them.
                 EXPECT_FALSE(visible(line)) << line;
             }
         }},
        {"one item", [](QuillonInvoice& i) { i = invoice(1); },
         [&] { EXPECT_EQ(text("itemCountLabel"), QStringLiteral("1 item")); }},
        {"three items", [](QuillonInvoice& i) { i = invoice(3); },
         [&] {
             EXPECT_EQ(text("itemCountLabel"), QStringLiteral("3 items"));
             EXPECT_EQ(pane.findChildren<QLabel*>(QStringLiteral("itemTitleLabel")).size(), 3);
             // text() returns the first matching label. All items share the quantity "1", shown as
             // "1×", and the same total, so any one of them matches.
             EXPECT_EQ(text("itemQtyLabel"), QStringLiteral("1×"));
             EXPECT_EQ(text("itemTotalLabel"), QStringLiteral("$10.00"));
         }},
        {"paid", [](QuillonInvoice& i) { i.paidAmount = "$2,112.00"; },
         [&] { EXPECT_EQ(text("paidRowValue"), QStringLiteral("$2,112.00")); }},
        {"shipping without cost", [](QuillonInvoice& i) { i.shipMethod = "USPS Ground"; },
         [&] { EXPECT_EQ(text("shippingRowValue"), QStringLiteral("USPS Ground  ")); }},
        {"shipping with cost",
         [](QuillonInvoice& i) {
             i.shipMethod = "USPS Priority";
             i.shipCost = "$12.00";
         },
         [&] { EXPECT_EQ(text("shippingRowValue"), QStringLiteral("USPS Priority  $12.00")); }},
        {"tracking", [](QuillonInvoice& i) { i.tracking = "AB123CD"; },
         [&] { EXPECT_TRUE(text("trackingLabel").endsWith(QStringLiteral("Already has tracking: AB123CD"))); }},
        {"flags",
         [](QuillonInvoice& i) {
             i.codes = {"2AC14", "ARC14"};
         },
         [&] {
             EXPECT_TRUE(text("flagsLabel")
                             .endsWith(QStringLiteral(
                                 "Address flags: 2AC14, ARC14 — check the invoice's Address Change History")));
             // Address flags are drawn in the theme's red.
             EXPECT_EQ(colour("flagsLabel"), gui::Theme::red());
         }},
        {"notes",
         [](QuillonInvoice& i) {
             i.notes = {{"1", "<a href=\"https://e.test\">x</a>", "Jo", "2026-06-01"},
                        {"2", "No date", "Sam", ""},
                        {"3", "Nobody", "", ""}};
         },
         [&] {
             const auto texts = pane.findChildren<QLabel*>(QStringLiteral("noteTextLabel"));
             const auto bylines = pane.findChildren<QLabel*>(QStringLiteral("noteByLabel"));
             ASSERT_EQ(texts.size(), 3);
             ASSERT_EQ(bylines.size(), 3);
             // Portal text shows literally, never as a link.
             EXPECT_EQ(texts[0]->text(), QStringLiteral("<a href=\"https://e.test\">x</a>"));
             // Plain-text format keeps the markup from being rendered as a link.
             EXPECT_EQ(texts[0]->textFormat(), Qt::PlainText);
             // Author and date are joined by a dash. An empty date leaves the author alone, and an
             // empty author with no date leaves an empty byline.
             EXPECT_EQ(bylines[0]->text(), QStringLiteral("Jo — 2026-06-01"));
             EXPECT_EQ(bylines[1]->text(), QStringLiteral("Sam"));
             EXPECT_EQ(bylines[2]->text(), QString());
             EXPECT_TRUE(visible("notesHeadingLabel"));
         }},
    };
    pane.show();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case restarts from a bare invoice, so lines from the previous case must disappear,
        // not only new lines appear.
        QuillonInvoice shown = invoice(0);
        c.change(shown);
        state->setScannedInvoice(shown);
        // Widgets added to a shown pane appear on the next turn of the event loop.
        QCoreApplication::processEvents();
        c.check();
    }
}

TEST_F(QuillonInvoicePaneTest, ManualLookUp_HandsTheTextAsTypedAndEmptiesTheField)
{
    // The test signs in first, before the well-formed number below is looked up.
    ASSERT_TRUE(signInAndWait(User, Password, false));
    pane.show();
    // Spaces alone count as text.
    field->setText(QStringLiteral("   "));
    EXPECT_TRUE(lookUp->isEnabled());
    field->clear();
    EXPECT_FALSE(lookUp->isEnabled());

    // Return in an empty field still looks up.
    QTest::keyClick(field, Qt::Key_Return);
    // The quoted part of the message is the field's text as typed, here empty.
    EXPECT_EQ(state->scanStatus(), QStringLiteral("\"\" doesn't look like an invoice QR code or number."));

    field->setText(QStringLiteral(" hello "));
    lookUp->click();
    EXPECT_EQ(state->scanStatus(), QStringLiteral("\" hello \" doesn't look like an invoice QR code or number."));
    // The field is emptied even when the text is rejected.
    EXPECT_EQ(field->text(), QString());

    // Spaces around a number: the invoice-number rule trims them.
    QSignalSpy ended(state, &state::AppState::scanTaskEnded);
    field->setText(QStringLiteral(" 1234 "));
    QTest::keyClick(field, Qt::Key_Return);
    // The loading status is set as soon as Return is handled, before the look-up ends, and the
    // field is already empty by then.
    EXPECT_EQ(state->scanStatus(), QStringLiteral("Loading invoice 1234 from quillon…"));
    EXPECT_EQ(field->text(), QString());
    ASSERT_TRUE(ended.wait(static_cast<int>(test::lookUpWaitLimit().count())));
    // The buyer comes from the answer for invoice 1234, so the look-up went all the way through
    // the state into the pane.
    EXPECT_EQ(text("buyerLabel"), QStringLiteral("Grace Hopper"));
}

// What the pane shows is the invoice on the form, and "Loading" only while one loads: through
// the look-up of invoices with and without an attention alert, a failed look-up, an address-book
// hand-off and Sign Out.
TEST_F(QuillonInvoicePaneTest, Road_LoadingOnlyWhileLoadingNoInvoiceBesideAnotherForm)
{
    ASSERT_TRUE(signInAndWait(User, Password, false));
    pane.show();
    lookUpTyped(QStringLiteral("1234"));
    EXPECT_EQ(shownInvoice(), "Invoice 1234");
    EXPECT_FALSE(loadingShown());

    // 12345 carries notes: its alert stays open here until answered.
    prompter.holdOpen(true);
    // This spy exists before the look-up starts. An end that comes before the wait below is still
    // seen through count().
    QSignalSpy alerted(state, &state::AppState::scanTaskEnded);
    lookUpTyped(QStringLiteral("12345"), false);
    EXPECT_TRUE(loadingShown());
    EXPECT_EQ(shownInvoice(), "<none>");
    // A held count of one means the alert for 12345 is up.
    ASSERT_TRUE(waitUntil([&] { return prompter.heldCount() == 1; }));
    // The form is filled and the alert is about it: nothing loads any more.
    EXPECT_TRUE(state->scanBusy());
    EXPECT_FALSE(loadingShown());
    EXPECT_EQ(shownInvoice(), "Invoice 12345");
    // Look Up stays off while the alert keeps the scan busy, even though the pane no longer shows
    // loading.
    EXPECT_FALSE(lookUp->isEnabled());
    ASSERT_TRUE(prompter.answerHeld(0));
    ASSERT_TRUE(alerted.count() > 0 || alerted.wait(static_cast<int>(test::lookUpWaitLimit().count())));
    prompter.holdOpen(false);
    EXPECT_FALSE(loadingShown());

    // A look-up that fails at its page limit: neither while loading nor under its failure text
    // is the last invoice shown.
    auto timings = patientTimings();
    // A 3-second page limit, which the failure text below quotes back as "3 seconds".
    timings.invoicePageTimeout = std::chrono::seconds(3);
    state->setTimings(timings);
    QSignalSpy failed(state, &state::AppState::scanTaskEnded);
    lookUpTyped(QStringLiteral("99999"), false);
    EXPECT_TRUE(loadingShown());
    EXPECT_EQ(shownInvoice(), "<none>");
    ASSERT_TRUE(failed.wait(static_cast<int>(test::lookUpWaitLimit().count())));
    EXPECT_EQ(text("statusLabel").toStdString(),
              "Quillon is responding slowly — invoice 99999 didn't load after 3 seconds. Try again in a moment.");
    EXPECT_EQ(shownInvoice(), "<none>");
    EXPECT_FALSE(loadingShown());
    // The patient timings are restored, so later look-ups in this test get the usual limits.
    state->setTimings(patientTimings());

    // An address-book entry handed to the form replaces the invoice's buyer.
    lookUpTyped(QStringLiteral("1234"));
    ASSERT_EQ(shownInvoice(), "Invoice 1234");
    stores::PostalContact contact;
    contact.name = "Ann Buyer";
    contact.street1 = "1 Main St";
    state->fillRecipient(contact);
    // Filling the recipient from a contact clears the shown invoice, since the form no longer
    // holds that invoice's buyer.
    EXPECT_EQ(shownInvoice(), "<none>");

    // Sign Out leaves nothing of the session in the pane.
    lookUpTyped(QStringLiteral("1234"));
    ASSERT_EQ(shownInvoice(), "Invoice 1234");
    state->signOut();
    EXPECT_EQ(shownInvoice(), "<none>");
    // The status label is hidden, not only emptied.
    EXPECT_FALSE(visible("statusLabel"));
    EXPECT_FALSE(loadingShown());
}

} // namespace
} // namespace postwick::gui::invoice
