// The invoice scan road: keys through the real delivery path (QTest's QWindow overloads),
// the listener, the application state and the fetch against the portal stand-in over HTTPS.
#include <QCoro/QCoroTask>

#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include "core/portal/PortalScripts.h"
#include "core/portal/QuillonInvoice.h"
#include "support/gui/AppStateFixture.h"
#include "support/gui/EventWaits.h"
#include "support/gui/PatientTimings.h"

namespace postwick::gui::state::testing {
namespace {

using namespace std::chrono_literals;
using postwick::portal::PortalScripts;

const std::string LinkHost = "nv.example";
// The limit of the tests' own evaluations: a page that answers does so long before.
constexpr std::chrono::seconds Answer{30};

QString qs(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString linkTo(const std::string& invoice)
{
    return QString::fromStdString("https://" + LinkHost + "/i" + invoice);
}

class ScanRoadTest : public AppStateFixture {
protected:
    ScanRoadTest()
    {
        auto* layout = new QVBoxLayout(&window);
        field = new QLineEdit;
        weight = new QDoubleSpinBox;
        weight->setDecimals(1);
        weight->setMaximum(999);
        layout->addWidget(field);
        layout->addWidget(weight);
        other = new QWidget;
        other->setFocusPolicy(Qt::StrongFocus);
        layout->addWidget(other);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    // Long enough that a look-up is surely still waiting when Sign Out comes.
    // Long enough that the look-up is surely still waiting when Sign Out comes.
    void waitLongForInvoicePages()
    {
        state::AppState::Timings timings = patientTimings();
        timings.invoicePageTimeout = 60s;
        state->setTimings(timings);
    }

    void signIn() { ASSERT_TRUE(signInAndWait(User, Password, false) && state->flow() == state::AppFlow::Main); }

    // The look-up's limits that a case means to run out; the others stay patient.
    void shortLimits(std::chrono::milliseconds reach, std::chrono::milliseconds invoicePage,
                     std::chrono::milliseconds customerPage)
    {
        state::AppState::Timings timings = patientTimings();
        timings.invoiceReachTimeout = reach;
        timings.invoicePageTimeout = invoicePage;
        timings.customerPageTimeout = customerPage;
        state->setTimings(timings);
    }

    // Types the text as a scanner does: every key at once after the one before, then Return.
    void scan(const QString& text, QWidget* focus)
    {
        // A fresh burst.
        clock.advance(2s);
        if (focus != nullptr) {
            focus->setFocus();
        }
        else {
            other->setFocus();
        }
        for (const QChar c : text) {
            QTest::keyClick(window.windowHandle(), c.toLatin1());
        }
        QTest::keyClick(window.windowHandle(), Qt::Key_Return);
    }

    // Scans and waits for the look-up's end; how long it took.
    std::chrono::milliseconds scanAndWait(const QString& text, QWidget* focus = nullptr)
    {
        QSignalSpy ended(state, &state::AppState::scanTaskEnded);
        QElapsedTimer timer;
        timer.start();
        scan(text, focus);
        EXPECT_TRUE(ended.wait(static_cast<int>(test::lookUpWaitLimit().count()))) << text.toStdString();
        return std::chrono::milliseconds(timer.elapsed());
    }

    // Looks a code up as the invoice pane does and waits for the look-up's end.
    std::chrono::milliseconds lookUpAndWait(const QString& code)
    {
        QSignalSpy ended(state, &state::AppState::scanTaskEnded);
        QElapsedTimer timer;
        timer.start();
        state->handleInvoiceScan(code);
        EXPECT_TRUE(ended.wait(static_cast<int>(test::lookUpWaitLimit().count()))) << code.toStdString();
        return std::chrono::milliseconds(timer.elapsed());
    }

    [[nodiscard]] int invoiceLoads(const std::string& invoice)
    {
        return portalCount("GET /staff/buyers.php?id=" + invoice);
    }

    QWidget window;
    QLineEdit* field = nullptr;
    QDoubleSpinBox* weight = nullptr;
    QWidget* other = nullptr;
};

TEST_F(ScanRoadTest, FastShortLinkScan_FieldFocusedOrNot_FillsTheDraftFromThePortal)
{
    signIn();
    for (QWidget* focus : {static_cast<QWidget*>(field), static_cast<QWidget*>(nullptr)}) {
        SCOPED_TRACE(focus ? "field focused" : "no focus");
        field->setText(QStringLiteral("kept"));
        state->setTab(state::MainTab::Settings);
        const qint64 fills = state->draftFillCount();
        const std::size_t alerts = prompter.alerts().size();
        scanAndWait(linkTo("12345"), focus);

        shipping::ShippoAddress expected;
        expected.name = "Ada Lovelace";
        expected.company = "Analytical Engines LLC"; // from the customer page
        expected.street1 = "12 Crescent Road";
        expected.city = "Austin";
        expected.state = "TX";
        expected.zip = "78701";
        expected.country = "US";
        expected.phone = "512-555-0100";
        expected.email = "ada@example.com";
        EXPECT_EQ(state->draftTo(), expected);
        EXPECT_EQ(state->draftReference(), "12345");
        EXPECT_EQ(state->draftFillCount(), fills + 1);
        EXPECT_EQ(state->tab(), state::MainTab::NewLabel);
        ASSERT_TRUE(state->scannedInvoice());
        EXPECT_EQ(state->scannedInvoice()->suggestedCustomsType(), shipping::CustomsItemType::Gold);
        EXPECT_EQ(state->scanStatus(), QStringLiteral("Invoice 12345: Ada Lovelace — label filled."));
        EXPECT_FALSE(state->scanBusy());
        ASSERT_EQ(prompter.alerts().size(), alerts + 1);
        const platform::Alert alert = prompter.alerts().back();
        EXPECT_EQ(alert.style, platform::AlertStyle::Critical);
        EXPECT_EQ(alert.title, "Check Invoice 12345 Before Shipping");
        EXPECT_EQ(alert.buttons, std::vector<std::string>{"OK"});
        EXPECT_EQ(alert.message,
                  "\u26A0\uFE0F ARC14 — Address Revision Check (14 Days)\nThe shipping address was changed within 14 "
                  "days before or after this invoice was generated.\n\n"
                  "\u26A0\uFE0F 2AC14 — 2 Address Changes in 14 Days\nThe customer's address has been changed twice "
                  "within a two-week span.\n\n"
                  "Open this invoice in quillon and review the Address Change History (the flag appears next to the "
                  "logged IP / username) before printing a label.\n\n"
                  "\U0001F4DD Invoice note (Jo Staff — 2026-06-01 10:15):\nLeave at the back door\n\n"
                  "\U0001F4DD Invoice note (Combined lot — Ops):\nInsured in transit");
        // The scan's keys never stay in the field.
        EXPECT_EQ(field->text(), QStringLiteral("kept"));
        EXPECT_EQ(errorEntries(), 0u);
    }
    // The same invoice asked twice is loaded twice.
    EXPECT_EQ(invoiceLoads("12345"), 2);
}

TEST_F(ScanRoadTest, OtherInvoiceAfterwards_ReadsItsOwnPage)
{
    signIn();
    scanAndWait(linkTo("12345"));
    const std::size_t alerts = prompter.alerts().size();
    // 1234's address is a prefix of the page shown: its own page is loaded and read.
    lookUpAndWait(QStringLiteral("i1234"));
    // Neither flags nor notes: no alert.
    EXPECT_EQ(prompter.alerts().size(), alerts);
    ASSERT_TRUE(state->scannedInvoice());
    EXPECT_EQ(state->scannedInvoice()->buyerName, "Grace Hopper");
    EXPECT_EQ(state->draftTo().company, ""); // "-" on the page, no customer page
    EXPECT_EQ(state->draftTo().state, "VA");
    EXPECT_EQ(state->scannedInvoice()->tracking, "AB123CD");
    EXPECT_EQ(invoiceLoads("1234"), 1);
    EXPECT_EQ(portalCount("GET /staff/users.php?id=501"), 1);
}

TEST_F(ScanRoadTest, Failures_StatusErrorEntryAndNothingElseChanged)
{
    signIn();
    lookUpAndWait(QStringLiteral("1234"));
    ASSERT_TRUE(state->scannedInvoice());
    const shipping::ShippoAddress draft = state->draftTo();
    const qint64 fills = state->draftFillCount();
    const std::string silentPort = std::to_string(sandbox.port("portal-silent"));
    const std::string port = std::to_string(config.portalPort);

    struct Case {
        const char* name;
        std::string invoice;
        std::function<void()> arrange;
        QString status;
    };
    const auto patient = patientTimings();
    const auto portalAt = [&](const std::string& target) {
        auth->setProbeConnectTo({config.portalHost + ":" + port + ":127.0.0.1:" + target});
    };
    const Case cases[] = {
        {"unreachable", "12345",
         [&] {
             portalAt(silentPort);
             shortLimits(1500ms, patient.invoicePageTimeout, patient.customerPageTimeout);
         },
         QStringLiteral("Can't reach quillon — connect to the VPN and try again.")},
        {"time-out", "33333",
         [&] {
             portalAt(port);
             shortLimits(patient.invoiceReachTimeout, 3s, patient.customerPageTimeout);
         },
         QStringLiteral("Quillon is responding slowly — invoice 33333 didn't load after 3 seconds. Try again in a "
                        "moment.")},
        {"sign-in form at the invoice address", "77777", [&] { state->setTimings(patient); },
         QStringLiteral("The quillon session has expired — sign out of Postwick and sign back in.")},
        {"no buyer", "22222", [] {},
         QStringLiteral("Invoice 22222 loaded but no buyer details were found on the page.")},
        {"expired session", "12345", [&] { portalControl("/__control/expire-sessions"); },
         QStringLiteral("The quillon session has expired — sign out of Postwick and sign back in.")},
    };
    // Each failure is told as soon as it is seen, or when the one limit its case shortened runs
    // out: well before any of the patient limits would.
    const auto promptly = patient.invoicePageTimeout / 2;
    std::size_t entries = errorEntries();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        state->setTab(state::MainTab::MailingLog);
        const std::size_t alerts = prompter.alerts().size();
        const auto took = scanAndWait(linkTo(c.invoice));
        EXPECT_EQ(state->scanStatus(), c.status);
        EXPECT_LT(took, promptly);
        ASSERT_TRUE(waitUntil([&] { return errorEntries() == entries + 1; }));
        entries += 1;
        EXPECT_EQ(errorLog->entries().front().context, "Quillon Invoice " + c.invoice);
        EXPECT_EQ(QString::fromStdString(errorLog->entries().front().detail), c.status);
        ASSERT_TRUE(waitUntil([&] { return prompter.alerts().size() == alerts + 1; }));
        EXPECT_NE(prompter.alerts().back().message.find("Quillon Invoice " + c.invoice + ": "), std::string::npos);
        EXPECT_EQ(state->draftTo(), draft);
        EXPECT_EQ(state->draftFillCount(), fills);
        EXPECT_EQ(state->tab(), state::MainTab::MailingLog);
        ASSERT_TRUE(state->scannedInvoice());
        EXPECT_EQ(state->scannedInvoice()->invoiceID, "1234");
        EXPECT_FALSE(state->scanBusy());
    }
}

TEST_F(ScanRoadTest, CustomerPageWithoutCompanyField_EmptyCompanyAfterItsLimit)
{
    const auto patient = patientTimings();
    shortLimits(patient.invoiceReachTimeout, patient.invoicePageTimeout, 1500ms);
    signIn();
    const auto took = lookUpAndWait(QStringLiteral("88888"));
    EXPECT_EQ(state->scanStatus(), QStringLiteral("Invoice 88888: Test Buyer 88888 — label filled."));
    EXPECT_EQ(state->draftTo().company, "");
    EXPECT_GE(took, 1500ms);
    EXPECT_EQ(portalCount("GET /staff/users.php?id=502"), 1);
    // A profile link without digits opens no customer page.
    lookUpAndWait(QStringLiteral("55555"));
    EXPECT_EQ(state->scanStatus(), QStringLiteral("Invoice 55555: Test Buyer 55555 — label filled."));
    EXPECT_EQ(portalCount("GET /staff/users.php?id=abc"), 0);
}

TEST_F(ScanRoadTest, SignedOutOrBusy_ScansSendNothing)
{
    scan(linkTo("12345"), nullptr);
    QTest::qWait(300);
    EXPECT_EQ(state->scanStatus(), QString());
    EXPECT_FALSE(state->scanBusy());

    // The look-up below ends when its page limit runs out.
    const auto patient = patientTimings();
    shortLimits(patient.invoiceReachTimeout, 3s, patient.customerPageTimeout);
    signIn();
    // A look-up that waits for a page that never finishes; scans meanwhile are dropped.
    state->handleInvoiceScan(QStringLiteral("33333"));
    ASSERT_TRUE(state->scanBusy());
    const QString loading = state->scanStatus();
    EXPECT_EQ(loading, QStringLiteral("Loading invoice 33333 from quillon…"));
    scan(linkTo("12345"), nullptr);
    state->handleInvoiceScan(QStringLiteral("1234"));
    QSignalSpy ended(state, &state::AppState::scanTaskEnded);
    ASSERT_TRUE(ended.wait(static_cast<int>(test::lookUpWaitLimit().count())));
    EXPECT_EQ(invoiceLoads("12345"), 0);
    EXPECT_EQ(invoiceLoads("1234"), 0);
    // Accepted again afterwards (with the time a busy machine needs for it).
    state->setTimings(patientTimings());
    lookUpAndWait(QStringLiteral("1234"));
    EXPECT_EQ(invoiceLoads("1234"), 1);
}

TEST_F(ScanRoadTest, SignOutDuringFetch_StopsSilently)
{
    waitLongForInvoicePages();
    signIn();
    state->handleInvoiceScan(QStringLiteral("33333"));
    ASSERT_TRUE(waitUntil([&] { return invoiceLoads("33333") == 1; }));
    const std::size_t alerts = prompter.alerts().size();
    QSignalSpy ended(state, &state::AppState::scanTaskEnded);
    ASSERT_TRUE(state->scanBusy()) << state->scanStatus().toStdString();
    state->signOut();
    ASSERT_TRUE(ended.count() > 0 || ended.wait(static_cast<int>(test::eventWaitLimit.count())));
    EXPECT_FALSE(state->scanBusy());
    EXPECT_EQ(state->scanStatus(), QString());
    EXPECT_FALSE(state->scannedInvoice());
    EXPECT_EQ(state->draftFillCount(), 0);
    QTest::qWait(200);
    EXPECT_EQ(errorEntries(), 0u);
    EXPECT_EQ(prompter.alerts().size(), alerts);
}

TEST_F(ScanRoadTest, TypedByHand_BadCodeNoiseAndWeight)
{
    // Noise while signed out changes nothing.
    scan(QStringLiteral("ABCDEFGHIJKL"), nullptr);
    QTest::qWait(100);
    EXPECT_EQ(state->scanStatus(), QString());

    signIn();
    scan(QStringLiteral("ABCDEFGHIJKL"), nullptr);
    ASSERT_TRUE(waitUntil([&] { return !state->scanStatus().isEmpty(); }));
    EXPECT_EQ(state->scanStatus(), QStringLiteral("Scanner heard 12 characters — not an invoice QR."));

    state->handleInvoiceScan(QStringLiteral("hello"));
    EXPECT_EQ(state->scanStatus(), QStringLiteral("\"hello\" doesn't look like an invoice QR code or number."));
    EXPECT_FALSE(state->scanBusy());

    // A weight typed fast into a spin box arrives whole, once the burst proves to be no scan.
    clock.advance(2s);
    weight->setFocus();
    weight->selectAll();
    for (const char c : std::string("12.5")) {
        QTest::keyClick(window.windowHandle(), c);
    }
    ASSERT_TRUE(waitUntil([&] { return weight->value() == 12.5; }));
}

// An invoice page whose own script keeps it busy for good: the look-up ends at the page's limit
// with its message, and the desk goes on without a restart.
TEST_F(ScanRoadTest, InvoicePageStuck_TimeOutMessageThenScansSignOutAndSignInWork)
{
    shortLimits(patientTimings().invoiceReachTimeout, 3s, patientTimings().customerPageTimeout);
    signIn();
    const auto took = lookUpAndWait(QStringLiteral("99999"));
    const QString message = QStringLiteral(
        "Quillon is responding slowly — invoice 99999 didn't load after 3 seconds. Try again in a moment.");
    EXPECT_EQ(state->scanStatus(), message);
    EXPECT_FALSE(state->scanBusy());
    // The invoice page's limit, not the look-up's whole one (reach, invoice and customer page).
    EXPECT_GE(took, 3s);
    EXPECT_LT(took, patientTimings().customerPageTimeout);
    ASSERT_TRUE(waitUntil([&] { return errorEntries() == 1; }));
    EXPECT_EQ(errorLog->entries().front().context, "Quillon Invoice 99999");
    EXPECT_EQ(QString::fromStdString(errorLog->entries().front().detail), message);

    // The next scan is taken, and reads its invoice in the same portal session (with the time a
    // busy machine needs for it).
    state->setTimings(patientTimings());
    scanAndWait(linkTo("1234"));
    EXPECT_EQ(state->scanStatus(), QStringLiteral("Invoice 1234: Grace Hopper — label filled."));
    EXPECT_EQ(invoiceLoads("1234"), 1);

    // Sign Out still empties the portal's storage, and the next sign-in goes through.
    ASSERT_EQ(QCoro::waitFor(auth->evalString(QStringLiteral("localStorage.setItem('draft', '1234'); 'set'"), Answer)),
              "set");
    state->signOut();
    EXPECT_TRUE(QCoro::waitFor(auth->waitFor(qs(PortalScripts::StorageCleared), 10s, 50ms)));
    signIn();
    EXPECT_EQ(QCoro::waitFor(auth->evalString(QStringLiteral("String(localStorage.length)"), Answer)), "0");
    EXPECT_EQ(errorEntries(), 1u);
}

TEST_F(ScanRoadTest, SignOutWhileTheLookUpWaitsOnAStuckPage_PortalDataClearedNextSignInWorks)
{
    waitLongForInvoicePages();
    signIn();
    ASSERT_EQ(QCoro::waitFor(auth->evalString(QStringLiteral("localStorage.setItem('draft', '1234'); 'set'"), Answer)),
              "set");
    state->handleInvoiceScan(QStringLiteral("99999"));
    // The stuck page is in, and its script takes it over right after. (Its end of loading may
    // never be told: the renderer can be taken over before it says so.)
    ASSERT_TRUE(waitUntil([&] { return invoiceLoads("99999") == 1; }));
    (void)QTest::qWaitFor([&] { return auth->currentUrl().contains(QStringLiteral("id=99999")); }, 5'000);
    ASSERT_TRUE(state->scanBusy());

    state->signOut();
    EXPECT_FALSE(state->scanBusy());
    EXPECT_TRUE(QCoro::waitFor(auth->waitFor(qs(PortalScripts::StorageCleared), 10s, 50ms)));
    signIn();
    EXPECT_EQ(QCoro::waitFor(auth->evalString(QStringLiteral("String(localStorage.length)"), Answer)), "0");
    EXPECT_EQ(errorEntries(), 0u);
}

} // namespace
} // namespace postwick::gui::state::testing
