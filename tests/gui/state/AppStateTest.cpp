/*
 * Exercises the desk's central state object end to end: its tab and flow fields and their change
 * signals, sign-in and sign-out with the remember flag and keychain-saved credentials, the one
 * automatic sign-in per run, SCAN-form creation against the carrier server, the throttled
 * refund-status sync, the hand-offs that fill the label draft, and what a start does with notices
 * kept from before. Every test builds on AppStateFixture, which supplies the state plus the
 * settings, keychain, mailing log, clock and controllable portal and carrier servers it works
 * with. Coroutines are either driven to the end with QCoro::waitFor or started and then polled
 * with waitUntil. Keychain saves, log reloads and error-log writes finish on worker threads or the
 * main queue, so many checks poll or pump events before they assert.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QSignalSpy>
#include <QThreadPool>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

#include "core/label/Purchase.h"
#include "core/stores/PostalContact.h"
#include "core/text/Dates.h"
#include "gui/shell/StatusStrip.h"
#include "support/gui/AppStateFixture.h"
#include "support/gui/PatientTimings.h"

// Readable failures: gtest finds the printer next to QString.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace postwick::gui::state::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using json = nlohmann::json;

// Keychain account names for the remembered user name and password; keychain.set takes the value
// first and the account second, and secret() reads an account back as an optional.
const std::string UserAccount = "quillon.username";
const std::string PasswordAccount = "quillon.password";

// ---- Fields ----

TEST(MainTabTest, RawValues_TitlesInTabOrderAndExactMatchOnly)
{
    // Titles are collected in the iteration order of allMainTabs, so the ElementsAre check below
    // also proves that list runs in tab order.
    std::vector<std::string_view> titles;
    for (const state::MainTab tab : state::allMainTabs) {
        titles.push_back(rawValue(tab));
        // Each title must round-trip: rawValue then mainTabFromRaw gives back the same tab.
        EXPECT_EQ(state::mainTabFromRaw(rawValue(tab)), tab);
    }
    EXPECT_THAT(titles, ElementsAre("New Label", "My Mailing Log", "Master Log", "Settings"));
    // The lookup is exact: a lower-case title and one with a trailing space both yield nullopt
    // rather than a near match.
    EXPECT_EQ(state::mainTabFromRaw("master log"), std::nullopt);
    EXPECT_EQ(state::mainTabFromRaw("Master Log "), std::nullopt);
}

// Adds nothing to AppStateFixture; it only gives these tests their own suite name.
class AppStateTest : public AppStateFixture {};

TEST_F(AppStateTest, Fresh_InitialFields)
{
    EXPECT_EQ(state->flow(), state::AppFlow::Login);
    EXPECT_EQ(state->tab(), state::MainTab::NewLabel);
    EXPECT_FALSE(state->loginBusy());
    EXPECT_EQ(state->loginError(), std::nullopt);
    // The draft recipient equals a default-constructed address, and the next line shows that
    // default already carries "US" as its country.
    EXPECT_EQ(state->draftTo(), shipping::ShippoAddress{});
    EXPECT_EQ(state->draftTo().country, "US");
    EXPECT_EQ(state->draftFillCount(), 0);
    EXPECT_EQ(state->scanFormOpenTick(), 0);
    EXPECT_EQ(state->scanFormPDF(), std::nullopt);
    EXPECT_FALSE(state->autoLoginTried());
}

TEST_F(AppStateTest, Publish_OnlyRealChangesNotify_LogReloadAnnouncesChange)
{
    // The log's first load, from its construction, is in.
    QCoreApplication::processEvents();
    // Spies are created only after the pending events are processed, so every signal counted below
    // comes from this test's own calls.
    QSignalSpy tabChanged(state, &state::AppState::tabChanged);
    QSignalSpy changed(state, &state::AppState::changed);
    // Setting the tab it already has must emit neither tabChanged nor changed.
    state->setTab(state::MainTab::NewLabel);
    EXPECT_EQ(tabChanged.count(), 0);
    EXPECT_EQ(changed.count(), 0);
    state->setTab(state::MainTab::Settings);
    EXPECT_EQ(tabChanged.count(), 1);
    EXPECT_EQ(changed.count(), 1);

    // No field of the state changes, yet its observers hear of the log's reload.
    log->reload("");
    // reload is asynchronous, so the second changed signal is polled for rather than expected at
    // once.
    EXPECT_TRUE(waitUntil([&] { return changed.count() == 2; }));
}

TEST_F(AppStateTest, KeyState_FollowsTheActiveKey)
{
    QSignalSpy keyChanged(state, &state::AppState::keyStateChanged);
    EXPECT_EQ(state->keyMode(), state::KeyMode::None);
    // keys.set takes the token first and the key's name second; the first key added becomes the
    // active one.
    keys.set(TestToken, "Desk test");
    ASSERT_TRUE(waitUntil([&] { return state->keyMode() == state::KeyMode::Test; }));
    EXPECT_EQ(state->activeKeyName(), "Desk test");
    keys.set(LiveToken, "Desk live");
    // The live key is selected by writing its name under activeKeyNameKey; the mode then follows
    // that key's token.
    settings.setValue(std::string(shipping::ShippoKeys::activeKeyNameKey), std::string("Desk live"));
    ASSERT_TRUE(waitUntil([&] { return state->keyMode() == state::KeyMode::Live; }));
    EXPECT_EQ(state->activeKeyName(), "Desk live");

    // A token replaced under the same name is noticed when a screen announces the change.
    keychain.set(TestToken, "shippo.token.Desk live");
    state->announceChange();
    ASSERT_TRUE(waitUntil([&] { return state->keyMode() == state::KeyMode::Test; }));
    keys.deleteKey("Desk live");
    keys.deleteKey("Desk test");
    // With both keys deleted there is no active key: the mode falls back to None and the name to
    // an empty string.
    ASSERT_TRUE(waitUntil([&] { return state->keyMode() == state::KeyMode::None; }));
    EXPECT_EQ(state->activeKeyName(), "");
}

// ---- Sign-in ----

TEST_F(AppStateTest, SignIn_Remembered_MainFlowAndBothItemsSaved)
{
    QSignalSpy busy(state, &state::AppState::loginBusyChanged);
    ASSERT_TRUE(signInAndWait(User, Password, true));
    EXPECT_EQ(state->flow(), state::AppFlow::Main);
    EXPECT_EQ(state->signedInUser(), User);
    EXPECT_FALSE(state->loginBusy());
    // One attempt gives exactly two busy signals, one on going busy and one on coming back.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(state->loginError(), std::nullopt);
    // The remember flag is written after the sign-in completes, so it is polled for; the keychain
    // then holds both the typed user name and password.
    ASSERT_TRUE(waitUntil([&] { return settings.boolValue("quillon.remember") == true; }));
    EXPECT_EQ(secret(UserAccount), User.toStdString());
    EXPECT_EQ(secret(PasswordAccount), Password.toStdString());
}

TEST_F(AppStateTest, SignOutDuringASlowSave_RememberStaysOffAndNothingKept)
{
    // holdWrites parks keychain writes; waiting until one is held guarantees the sign-in's save
    // has begun before sign-out runs.
    secrets.holdWrites();
    (void)state->signIn(User, Password, true);
    ASSERT_TRUE(waitUntil([&] { return secrets.heldWrites() == 1; }));
    state->signOut();
    secrets.releaseWrites();
    // Both workers done and the save's ending on the main queue delivered.
    QThreadPool::globalInstance()->waitForDone();
    // After the held write is released, sign-out's deletions must still win: neither account may
    // be left in the keychain.
    ASSERT_TRUE(waitUntil([&] { return !secret(PasswordAccount) && !secret(UserAccount); }));
    QCoreApplication::sendPostedEvents();
    // Even once the save's completion has been delivered, it must not turn remember back on or
    // leave the Login flow.
    EXPECT_EQ(settings.boolValue("quillon.remember"), false);
    EXPECT_EQ(state->flow(), state::AppFlow::Login);
}

TEST_F(AppStateTest, SignIn_NotRemembered_EarlierSavedItemsStay)
{
    keychain.set("earlier@northvale.example", UserAccount);
    keychain.set("earlier password", PasswordAccount);
    const int before = secrets.changes();
    ASSERT_TRUE(signInAndWait(User, Password, false));
    EXPECT_EQ(state->flow(), state::AppFlow::Main);
    // Signing in without remember touches the keychain not at all, so the earlier saved pair
    // survives unchanged.
    EXPECT_EQ(secrets.changes(), before);
    EXPECT_EQ(secret(PasswordAccount), "earlier password");
    // nullopt rather than false: the remember setting is never written on this path.
    EXPECT_EQ(settings.boolValue("quillon.remember"), std::nullopt);
}

TEST_F(AppStateTest, SignIn_Failures_MessageOnTheSignInScreenOnly)
{
    struct Case {
        const char* name;
        const char* variant;
        QString password;
        QString message;
        // The sign-in page's limit is meant to run out: the stand-in's slow page takes 8 s.
        bool pageTimesOut;
    };
    const Case cases[] = {
        {"slow page", "slow", Password,
         "Quillon is responding slowly — the login page didn't load after 40 seconds. Try again in a moment.", true},
        {"no password field", "no-password", Password,
         "Quillon is responding slowly — the login page didn't load after 40 seconds. Try again in a moment.", true},
        {"no form", "no-form", Password, "Could not find the login form (no-form).", false},
        {"no user field", "no-user", Password, "Could not find the login form (no-user-field).", false},
        {"wrong password", "", QStringLiteral("wrong"), "Login failed — check the email and password.", false},
    };
    for (const Case& c : cases) {
        // Only the limit a case means to run out is short; every page that should load has time to.
        state::AppState::Timings timings = patientTimings();
        if (c.pageTimesOut) {
            timings.loginPageTimeout = 4s;
        }
        // Bounds how long a refused sign-in waits for the signed-in page, so the wrong-password
        // case ends in reasonable time.
        timings.signedInTimeout = refusedSignInLimit;
        state->setTimings(timings);
        // Chooses which portal page variant is served next; an empty variant is the normal form.
        portalVariant(c.variant);
        // The probes would answer from the page still shown until the new one is in.
        blankPage();
        // signInAndWait succeeds once the attempt has ended, whatever its outcome; the outcome
        // itself is read from loginError and flow.
        ASSERT_TRUE(signInAndWait(User, c.password, true)) << c.name;
        EXPECT_EQ(state->loginError(), c.message) << c.name;
        EXPECT_EQ(state->flow(), state::AppFlow::Login) << c.name;
        EXPECT_FALSE(state->loginBusy()) << c.name;
    }
    // Nothing was saved or deleted, and nothing reached the error log or an alert.
    EXPECT_EQ(secrets.changes(), 0);
    EXPECT_EQ(settings.boolValue("quillon.remember"), std::nullopt);
    // Sign-in failures are reported only as loginError: neither the error log nor an alert hears
    // of them.
    EXPECT_EQ(errorEntries(), 0u);
    EXPECT_TRUE(prompter.alerts().empty());
}

TEST_F(AppStateTest, SignIn_PortalSilent_VpnMessageWithinItsLimitKeychainUntouched)
{
    auto silent = config;
    // Points this state's portal at the sandbox's portal-silent port, while every other service is
    // shared with the fixture.
    silent.portalPort = sandbox.port("portal-silent");
    portal::QuillonAuth silentAuth(silent, dir / "silent-web", transport, portalClock);
    const std::string port = std::to_string(silent.portalPort);
    silentAuth.setProbeConnectTo({silent.portalHost + ":" + port + ":127.0.0.1:" + port});
    // AppServices is built positionally, so the order here must follow its member order; only the
    // config and the auth object differ from the fixture's.
    state::AppState silentState(
        state::AppServices{silent,   settings,   prompter,     clock,        *errorLog,      keychain,
                           keys,     silentAuth, *shippo,      *scale,       *log,           services->pendingLabels(),
                           *senders, *boxes,     *addressBook, labelPrinter, *appleContacts, desktop.services(),
                           paths,    sleeper});
    // Default timings except the reach probe, which is cut to 400 ms.
    state::AppState::Timings timings;
    timings.reachTimeout = 400ms;
    silentState.setTimings(timings);

    QElapsedTimer elapsed;
    elapsed.start();
    bool done = false;
    // The wrapper sets done when signIn returns, letting the test time the whole attempt and poll
    // for its end.
    auto run = [&]() -> QCoro::Task<> {
        co_await silentState.signIn(User, Password, true);
        done = true;
    };
    (void)run();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // Ended by the probe's own limit, not by the desk's default (a busy machine adds seconds).
    EXPECT_LT(elapsed.elapsed(), std::chrono::milliseconds(state::AppState::Timings{}.reachTimeout).count());
    EXPECT_EQ(silentState.loginError(), "Can't reach quillon — connect to the VPN and try again.");
    // The sign-in page was never asked for.
    EXPECT_EQ(silentAuth.webView().page()->url(), QUrl());
    EXPECT_EQ(secrets.changes(), 0);
}

TEST_F(AppStateTest, SignIn_WrongPasswordWithSavedCredentials_DeletesThem)
{
    keychain.set(User.toStdString(), UserAccount);
    keychain.set(Password.toStdString(), PasswordAccount);
    settings.setValue("quillon.remember", true);
    // With saved credentials and remember on, a refused password removes both secrets and turns
    // the remember flag off.
    ASSERT_TRUE(signInRefusedAndWait(User, QStringLiteral("wrong"), true));
    EXPECT_EQ(state->loginError(), "Login failed — check the email and password.");
    ASSERT_TRUE(waitUntil([&] { return !secret(PasswordAccount); }));
    EXPECT_EQ(secret(UserAccount), std::nullopt);
    EXPECT_EQ(settings.boolValue("quillon.remember"), false);
}

TEST_F(AppStateTest, SignIn_RetryRightAfterAFailure_NewPageFilledNotTheErrorPage)
{
    ASSERT_TRUE(signInRefusedAndWait(User, QStringLiteral("wrong"), false));
    ASSERT_EQ(state->loginError(), "Login failed — check the email and password.");
    // The error page on screen carries a form too; a slow sign-in page keeps it there while the
    // retry waits. The form must be filled on the page asked for, not on the one being left.
    portalVariant("slow");
    ASSERT_TRUE(signInAndWait(User, Password, false));
    EXPECT_EQ(state->loginError(), std::nullopt);
    EXPECT_EQ(state->flow(), state::AppFlow::Main);
}

TEST_F(AppStateTest, SignIn_StillSignedInBrowser_TypedPasswordChecked)
{
    ASSERT_TRUE(signInAndWait(User, Password, false));
    ASSERT_EQ(state->flow(), state::AppFlow::Main);
    // The portal would send a signed-in browser past its form; the old session must not count.
    blankPage();
    ASSERT_TRUE(signInRefusedAndWait(User, QStringLiteral("wrong"), false));
    EXPECT_EQ(state->loginError(), "Login failed — check the email and password.");
}

TEST_F(AppStateTest, AttemptAutoLogin_SavedCredentials_OneAttemptPerRun)
{
    keychain.set(User.toStdString(), UserAccount);
    keychain.set(Password.toStdString(), PasswordAccount);
    settings.setValue("quillon.remember", true);
    QSignalSpy busy(state, &state::AppState::loginBusyChanged);
    // Saved user, saved password and remember on: the automatic sign-in goes through and counts as
    // one attempt with its two busy signals.
    QCoro::waitFor(state->attemptAutoLogin());
    EXPECT_TRUE(state->autoLoginTried());
    EXPECT_EQ(state->flow(), state::AppFlow::Main);
    EXPECT_EQ(busy.count(), 2);

    state->signOut();
    // A second call after sign-out starts no attempt: the busy count stays at 2 and the flow stays
    // Login.
    QCoro::waitFor(state->attemptAutoLogin());
    EXPECT_EQ(state->flow(), state::AppFlow::Login);
    EXPECT_EQ(busy.count(), 2);
}

TEST_F(AppStateTest, AttemptAutoLogin_SavedPasswordRefused_CredentialsGoneNoSecondAttempt)
{
    keychain.set(User.toStdString(), UserAccount);
    keychain.set("an old password", PasswordAccount);
    settings.setValue("quillon.remember", true);
    state::AppState::Timings timings = patientTimings();
    // Bounds the refused sign-in's wait, as in the failures test.
    timings.signedInTimeout = refusedSignInLimit;
    state->setTimings(timings);
    QSignalSpy busy(state, &state::AppState::loginBusyChanged);
    QCoro::waitFor(state->attemptAutoLogin());
    EXPECT_EQ(state->loginError(), "Login failed — check the email and password.");
    // A refused saved password deletes both accounts asynchronously and turns remember off.
    ASSERT_TRUE(waitUntil([&] { return !secret(PasswordAccount) && !secret(UserAccount); }));
    EXPECT_EQ(settings.boolValue("quillon.remember"), false);

    QCoro::waitFor(state->attemptAutoLogin());
    // Still two busy signals: no second attempt follows the refusal.
    EXPECT_EQ(busy.count(), 2);
}

TEST_F(AppStateTest, AttemptAutoLogin_IncompleteSavedCredentials_NoAttempt)
{
    struct Case {
        const char* name;
        bool remember;
        std::optional<std::string> user;
        std::optional<std::string> password;
        // Expected autoLoginTried after the call; no case may start an attempt (zero busy
        // signals), yet a missing user name still counts as tried while the other two do not.
        bool triedAfter;
    };
    const Case cases[] = {
        {"remember off", false, "clerk@northvale.example", "secret", false},
        {"no saved password", true, "clerk@northvale.example", std::nullopt, false},
        {"no saved user name", true, std::nullopt, "secret", true},
    };
    for (const Case& c : cases) {
        // A fresh state per case starts with autoLoginTried false; settings and keychain are the
        // fixture's shared objects, so each case overwrites what the last one left.
        state::AppState fresh(state::AppServices{
            config,   settings, prompter,     clock,        *errorLog,      keychain,
            keys,     *auth,    *shippo,      *scale,       *log,           services->pendingLabels(),
            *senders, *boxes,   *addressBook, labelPrinter, *appleContacts, desktop.services(),
            paths,    sleeper});
        settings.setValue("quillon.remember", c.remember);
        keychain.set(c.user.value_or(""), UserAccount);
        keychain.set(c.password.value_or(""), PasswordAccount);
        QSignalSpy busy(&fresh, &state::AppState::loginBusyChanged);
        QCoro::waitFor(fresh.attemptAutoLogin());
        EXPECT_EQ(fresh.autoLoginTried(), c.triedAfter) << c.name;
        EXPECT_EQ(busy.count(), 0) << c.name;
    }
}

TEST_F(AppStateTest, SignOut_ForgetsCredentialsAndEndsThePortalSession)
{
    ASSERT_TRUE(signInAndWait(User, Password, true));
    ASSERT_TRUE(waitUntil([&] { return secret(PasswordAccount).has_value(); }));
    // The tab chosen before sign-out is kept through it, as the checks below show.
    state->setTab(state::MainTab::Settings);
    state->signOut();
    EXPECT_EQ(state->signedInUser(), "");
    EXPECT_EQ(state->flow(), state::AppFlow::Login);
    EXPECT_EQ(settings.boolValue("quillon.remember"), false);
    // Sign-out marks automatic sign-in as tried, so returning to the Login flow does not sign
    // straight back in.
    EXPECT_TRUE(state->autoLoginTried());
    EXPECT_EQ(state->tab(), state::MainTab::Settings);
    // The keychain deletions finish asynchronously, so they are polled.
    ASSERT_TRUE(waitUntil([&] { return !secret(PasswordAccount) && !secret(UserAccount); }));

    // The portal's dashboard asks to sign in again.
    QWebEnginePage* page = auth->webView().page();
    QSignalSpy finished(page, &QWebEnginePage::loadFinished);
    page->load(QUrl(QStringLiteral("https://staff.northvale.example:%1/staff/dashboard.php").arg(config.portalPort)));
    // The portal sends the dashboard request to its login page, showing the web session ended with
    // the sign-out.
    ASSERT_TRUE(waitUntil([&] { return page->url().path() == "/staff/login.php"; }));
}

TEST_F(AppStateTest, SignInRightAfterSignOut_ThePortalDataGoesFirstThenTheSignInWorks)
{
    constexpr std::chrono::seconds answer{30};
    ASSERT_TRUE(signInAndWait(User, Password, false));
    // Leaves a value in the portal's localStorage so the test can see whether sign-out's clearing
    // finishes before the next sign-in.
    ASSERT_EQ(QCoro::waitFor(auth->evalString(QStringLiteral("localStorage.setItem('draft', '1234'); 'set'"), answer)),
              "set");
    state->signOut();
    // The next clerk is quicker than the emptying of the portal's data.
    ASSERT_FALSE(QCoro::waitFor(auth->untilSignedOut(0ms)));
    ASSERT_TRUE(signInAndWait(User, Password, false));
    EXPECT_EQ(state->flow(), state::AppFlow::Main) << state->loginError().value_or(QString()).toStdString();
    // Zero entries after the new sign-in show the clearing ran to completion before the new
    // session started rather than after or never.
    EXPECT_EQ(QCoro::waitFor(auth->evalString(QStringLiteral("String(localStorage.length)"), answer)), "0");
    EXPECT_EQ(errorEntries(), 0u);
    EXPECT_TRUE(prompter.alerts().empty());
}

// ---- SCAN form ----

class ScanFormTest : public AppStateFixture {
protected:
    // Today's date in New York at the given time.
    [[nodiscard]] platform::TimePoint today(std::chrono::minutes at) const
    {
        // Offsets are added to the local midnight of the clock's time, so a negative offset lands
        // on the previous day: today(-1min) is 23:59 yesterday.
        return text::startOfLocalDay(clock.now()) + at;
    }

    // A labels bought today under the test key, known to the stand-in too.
    void todaysTestLabels(int count)
    {
        // Each label is both seeded on the carrier server as a test transaction and added to the
        // mailing log at 9:00, 9:01 and onward, with ids tx-today-0, tx-today-1, and so on.
        json seeded = json::array();
        std::vector<stores::ShipmentRecord> records;
        for (int i = 0; i < count; ++i) {
            const std::string id = "tx-today-" + std::to_string(i);
            seeded.push_back({{"object_id", id}, {"test", true}});
            // label's second argument is the test flag and its third the transaction id.
            records.push_back(label(today(9h + std::chrono::minutes(i)), true, id));
        }
        carrierControl("POST", "/__control/transactions", seeded);
        addRecords(records);
    }

    void press()
    {
        // Named: g++ 12 destroys a temporary in a co_await expression twice.
        const shipping::ShippoAddress from;
        // A default from-address; the coroutine is run to completion before the busy check below.
        QCoro::waitFor(state->createScanForm(from));
        ASSERT_FALSE(state->scanFormBusy());
    }

    [[nodiscard]] std::string lastAlertMessage() const
    {
        const auto alerts = prompter.alerts();
        // An empty string when no alert was raised, so comparisons never read past an empty list.
        return alerts.empty() ? std::string() : alerts.back().message;
    }
};

TEST_F(ScanFormTest, LiveKeyTestLabelsOnly_LiveWordingAndNoRequest)
{
    // Under a live key only live labels from today with a transaction id count; none of these
    // three rows qualifies.
    keys.set(LiveToken, "Live");
    // Yesterday 23:59 is outside today; rows without a transaction id never count.
    addRecords(
        {label(today(9h), true, "tx-test"), label(today(10h), false, ""), label(today(-1min), false, "tx-yesterday")});
    press();
    EXPECT_EQ(state->scanFormStatus(), "No labels printed today — nothing to manifest.");
    ASSERT_EQ(prompter.alerts().size(), 1u);
    EXPECT_EQ(prompter.alerts().back().title, "SCAN Form");
    EXPECT_EQ(prompter.alerts().back().style, platform::AlertStyle::Warning);
    EXPECT_EQ(lastAlertMessage(), "No labels have been printed today, so there's nothing to put on a SCAN form.");
    // When nothing qualifies, the carrier server gets no request at all and the only report is a
    // single warning alert.
    EXPECT_TRUE(carrierRequests().empty());
    EXPECT_EQ(errorEntries(), 0u);
}

TEST_F(ScanFormTest, NoKey_OnlyTestLabelsCountWithTestWording)
{
    // With no key the desk counts test labels, so today's one live label does not qualify and the
    // test-key wording is used.
    addRecords({label(today(9h), false, "tx-live")});
    press();
    EXPECT_EQ(lastAlertMessage(),
              "No TEST labels have been printed today, so there's nothing to put on a SCAN form. (You're on the test "
              "key — labels bought under a different key don't count.)");
    EXPECT_TRUE(carrierRequests().empty());
}

TEST_F(ScanFormTest, TodaysEdges_YesterdayLateMissesTodayEarlyCounts)
{
    keys.set(TestToken, "Test");
    addRecords({label(today(-1min), true, "tx-2359")});
    press();
    EXPECT_EQ(state->scanFormStatus(), "No labels printed today — nothing to manifest.");
    EXPECT_EQ(lastAlertMessage(),
              "No TEST labels have been printed today, so there's nothing to put on a SCAN form. (You're on the test "
              "key — labels bought under a different key don't count.)");

    // One minute past midnight counts as today; the transaction is also seeded on the carrier
    // server so the form can be made.
    addRecords({label(today(1min), true, "tx-0001")});
    carrierControl("POST", "/__control/transactions", json::array({{{"object_id", "tx-0001"}, {"test", true}}}));
    press();
    EXPECT_EQ(state->scanFormStatus(), "SCAN form ready: 1 label — hand one printed copy to the carrier.");
}

TEST_F(ScanFormTest, Success_PdfPublishedCountWordedAndTickRaised)
{
    keys.set(TestToken, "Test");
    struct Case {
        const char* listed;
        int labels;
        QString status;
    };
    // manifestTransactions decides what the carrier's answer lists: the count in the status comes
    // from that answer, not from the labels sent, so an empty list reads 0 and an absent list
    // drops the count.
    const Case cases[] = {
        {"actual", 1, "SCAN form ready: 1 label — hand one printed copy to the carrier."},
        {"actual", 2, "SCAN form ready: 2 labels — hand one printed copy to the carrier."},
        {"empty", 1, "SCAN form ready: 0 labels — hand one printed copy to the carrier."},
        {"absent", 1, "SCAN form ready: hand one printed copy to the carrier."},
    };
    QSignalSpy ticks(state, &state::AppState::scanFormOpenTickChanged);
    for (const Case& c : cases) {
        carrierControl("POST", "/__control/scenario", {{"manifestTransactions", c.listed}});
        todaysTestLabels(c.labels);
        press();
        EXPECT_EQ(state->scanFormStatus(), c.status) << c.listed;
    }
    // Every success raises the open tick by one: four cases give 4 and four signals, and only the
    // last PDF is kept.
    EXPECT_EQ(state->scanFormOpenTick(), 4);
    EXPECT_EQ(ticks.count(), 4);
    EXPECT_TRUE(prompter.alerts().empty());
    ASSERT_TRUE(state->scanFormPDF().has_value());

    // The bytes are the stand-in's document, as served.
    const json requests = carrierRequests();
    std::string documentPath;
    // The last document path requested is the one behind the most recent form.
    for (const auto& request : requests) {
        if (request.value("path", "").starts_with("/documents/")) {
            documentPath = request["path"];
        }
    }
    ASSERT_FALSE(documentPath.empty());
    // Downloading that path again returns the bytes served, which must equal the published PDF
    // exactly.
    const std::string bytes = shippo->downloadLabel(sandbox.origin("carrier-api") + documentPath);
    EXPECT_EQ(state->scanFormPDF()->toStdString(), bytes);
}

// The next person at the desk starts with an empty status strip: none of the last session's
// SCAN form, invoice or label.
TEST_F(ScanFormTest, SignOutThenSignIn_TheStatusStripStartsEmpty)
{
    keys.set(TestToken, "Test");
    todaysTestLabels(1);
    // The strip reads from the state, so the visibility checks show what it displays after each
    // change.
    shell::StatusStrip strip(*state);
    strip.show();
    const auto shown = [&](const char* name) {
        // A label counts as shown only if it exists and is visible within the strip.
        auto* label = strip.findChild<QLabel*>(QString::fromLatin1(name));
        return label != nullptr && label->isVisibleTo(&strip);
    };
    const char* const texts[] = {"scanFormStatusElidedLabel", "scanStatusElidedLabel", "lastShipmentElidedLabel"};

    ASSERT_TRUE(signInAndWait(User, Password, false));
    press();
    ASSERT_EQ(state->scanFormStatus(), "SCAN form ready: 1 label — hand one printed copy to the carrier.");
    QSignalSpy ended(state, &state::AppState::scanTaskEnded);
    // The invoice scan runs as a task that signals scanTaskEnded when done, so the test waits for
    // that signal under the look-up limit.
    state->handleInvoiceScan(QStringLiteral("1234"));
    ASSERT_TRUE(ended.wait(static_cast<int>(test::lookUpWaitLimit().count())));
    ASSERT_EQ(state->scanStatus(), "Invoice 1234: Grace Hopper — label filled.");
    state->setLastShipmentSummary(
        QString::fromStdString(label::Purchase::summary(std::string("9400111899223344556677"), "9.85")));
    for (const char* name : texts) {
        EXPECT_TRUE(shown(name)) << name;
    }

    state->signOut();
    // After signing out and in again, all three labels are hidden and the status, scan text,
    // shipment summary and scanned invoice are cleared.
    ASSERT_TRUE(signInAndWait(User, Password, false));
    for (const char* name : texts) {
        EXPECT_FALSE(shown(name)) << name;
    }
    EXPECT_EQ(state->scanFormStatus(), QString());
    EXPECT_EQ(state->scanStatus(), QString());
    EXPECT_EQ(state->lastShipmentSummary(), QString());
    EXPECT_FALSE(state->scannedInvoice());
}

TEST_F(ScanFormTest, CarrierAccounts_FirstActiveOrFlaglessUspsInAnyCase)
{
    keys.set(TestToken, "Test");
    todaysTestLabels(1);
    struct Case {
        const char* name;
        json accounts;
        std::string chosen;
    };
    const json inactive = {{"object_id", "acct-inactive"}, {"carrier", "usps"}, {"active", false}};
    const json fedex = {{"object_id", "acct-fedex"}, {"carrier", "fedex"}, {"active", true}};
    // Carries no active flag at all; the first case shows such an account is treated as usable.
    const json flagless = {{"object_id", "acct-flagless"}, {"carrier", "usps"}};
    const json upper = {{"object_id", "acct-upper"}, {"carrier", "USPS"}, {"active", true}};
    const Case cases[] = {
        {"inactive skipped, flag missing used", json::array({inactive, fedex, flagless, upper}), "acct-flagless"},
        {"upper-case carrier", json::array({fedex, upper}), "acct-upper"},
    };
    for (const Case& c : cases) {
        carrierControl("PUT", "/__control/carrier_accounts", c.accounts);
        press();
        const json requests = carrierRequests();
        std::string account;
        for (const auto& request : requests) {
            if (request.value("method", "") == "POST" && request.value("path", "") == "/manifests/") {
                // Only the last manifest POST is kept, so each case reads the account its own
                // press sent.
                account = request["body"].value("carrier_account", "");
            }
        }
        EXPECT_EQ(account, c.chosen) << c.name;
    }

    carrierControl("PUT", "/__control/carrier_accounts", json::array({inactive, fedex}));
    const int posts = carrierCount("POST /manifests/");
    press();
    EXPECT_EQ(state->scanFormStatus(), "No USPS carrier account found on this Shippo account.");
    EXPECT_EQ(lastAlertMessage(), "No USPS carrier account found on this Shippo account.");
    // With no qualifying account no manifest is posted; the status and the alert carry the same
    // message and one error-log entry is written.
    EXPECT_EQ(carrierCount("POST /manifests/"), posts);
    ASSERT_TRUE(waitUntil([&] { return errorLog->entries().size() == 1; }));
    EXPECT_EQ(errorLog->entries().front().context, "SCAN Form");
}

TEST_F(ScanFormTest, Failures_StatusAlertAndQuietEntryKeepThePdf)
{
    keys.set(TestToken, "Test");
    todaysTestLabels(1);
    press();
    ASSERT_TRUE(state->scanFormPDF().has_value());
    const QByteArray pdf = *state->scanFormPDF();

    struct Case {
        json scenario;
        json fault;
        std::string message;
    };
    // A form created without documents, and a one-time server error on the account lookup whose
    // message is not fixed and is only checked to match the alert.
    const Case cases[] = {
        {{{"manifest", "no_documents"}}, nullptr, "SCAN form created but no document came back."},
        {{{"manifest", "success"}},
         {{"method", "GET"}, {"path", "/carrier_accounts"}, {"status", 500}, {"times", 1}},
         ""},
    };
    std::size_t entries = errorEntries();
    for (const Case& c : cases) {
        todaysTestLabels(1);
        carrierControl("POST", "/__control/scenario", c.scenario);
        if (!c.fault.is_null()) {
            carrierControl("POST", "/__control/faults", c.fault);
        }
        press();
        if (!c.message.empty()) {
            EXPECT_EQ(state->scanFormStatus(), QString::fromStdString(c.message));
        }
        // Each failure raises one alert whose text is the status line.
        EXPECT_EQ(lastAlertMessage(), state->scanFormStatus().toStdString());
        ASSERT_TRUE(waitUntil([&] { return errorLog->entries().size() == entries + 1; }));
        entries = errorLog->entries().size();
        EXPECT_EQ(errorLog->entries().front().context, "SCAN Form");
        EXPECT_EQ(state->scanFormOpenTick(), 1);
        // A failure keeps the tick at 1 and leaves the earlier PDF published.
        EXPECT_EQ(state->scanFormPDF(), pdf);
    }
    // The error log's own alert stays off; the one alert per failure is the workflow's.
    EXPECT_EQ(prompter.alerts().size(), 2u);
}

// A press while a form is being made must not post a second manifest.
TEST_F(ScanFormTest, SecondPressWhileRunning_OnePost)
{
    keys.set(TestToken, "Test");
    todaysTestLabels(1);
    bool done = false;
    const shipping::ShippoAddress from;
    auto first = [&]() -> QCoro::Task<> {
        co_await state->createScanForm(from);
        done = true;
    };
    (void)first();
    // Waits until the first run is in progress before pressing again.
    ASSERT_TRUE(waitUntil([&] { return state->scanFormBusy(); }));
    // The second press returns while the first is still running; one POST and one tick in all
    // prove it did no work.
    QCoro::waitFor(state->createScanForm(from));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(carrierCount("POST /manifests/"), 1);
    EXPECT_EQ(state->scanFormOpenTick(), 1);
}

TEST_F(ScanFormTest, StillGenerating_NextPressReadsTheSameFormWithoutNewPost)
{
    keys.set(TestToken, "Test");
    todaysTestLabels(2);
    // Ten re-reads find it unfinished; the twelfth finds it done.
    carrierControl("POST", "/__control/scenario", {{"manifest", "queued"}, {"manifestAfter", 12}});
    const QString generating =
        QStringLiteral("Shippo is still generating the SCAN form (status: QUEUED). Try again in a minute.");
    press();
    // A form still queued reports its status, opens nothing and keeps the tick at 0.
    EXPECT_EQ(state->scanFormStatus(), generating);
    EXPECT_EQ(state->scanFormOpenTick(), 0);

    // Later presses re-read the same form: one manifest POST and one account lookup over all three
    // presses.
    press();
    EXPECT_EQ(state->scanFormStatus(), generating);
    press();
    EXPECT_EQ(state->scanFormStatus(), "SCAN form ready: 2 labels — hand one printed copy to the carrier.");
    EXPECT_EQ(state->scanFormOpenTick(), 1);
    EXPECT_EQ(carrierCount("POST /manifests/"), 1);
    EXPECT_EQ(carrierCount("GET /carrier_accounts"), 1);
}

TEST_F(ScanFormTest, StillGenerating_ThenRefused_AsksAnew)
{
    keys.set(TestToken, "Test");
    todaysTestLabels(1);
    carrierControl("POST", "/__control/scenario", {{"manifest", "never"}});
    press();
    ASSERT_EQ(carrierCount("POST /manifests/"), 1);
    // The form that was being made is gone: the next press requests a new one.
    carrierControl("POST", "/__control/faults", {{"method", "GET"}, {"path", "/manifests/*"}, {"status", 404}});
    carrierControl("POST", "/__control/scenario", {{"manifest", "success"}});
    todaysTestLabels(1);
    press();
    EXPECT_EQ(carrierCount("POST /manifests/"), 2);
    EXPECT_EQ(state->scanFormStatus(), "SCAN form ready: 1 label — hand one printed copy to the carrier.");
}

// ---- Refund-status synchronisation ----

class RefundSyncTest : public AppStateFixture {
protected:
    // Every refund-sync test runs under the test key.
    RefundSyncTest() { keys.set(TestToken, "Test"); }

    void sync()
    {
        QCoro::waitFor(state->syncRefundStatuses());
        // The log's reload after a status write arrives through the main queue.
        QCoreApplication::processEvents();
    }

    // Transaction ids from every GET /transactions/<id> the carrier server has seen, in request
    // order and counted across all syncs so far.
    [[nodiscard]] std::vector<std::string> askedTransactions()
    {
        std::vector<std::string> asked;
        for (const auto& request : carrierRequests()) {
            const std::string path = request.value("path", "");
            if (request.value("method", "") == "GET" && path.starts_with("/transactions/")) {
                asked.push_back(path.substr(std::string("/transactions/").size()));
            }
        }
        return asked;
    }

    [[nodiscard]] std::string statusOf(const std::string& transactionID) const
    {
        // Searches only the first 1000 log rows; an id not found gives an empty status.
        for (const auto& record : log->rows("", 1000)) {
            if (record.transactionID == transactionID) {
                return record.status;
            }
        }
        return {};
    }

    // A test label with a transaction id and, by default, REFUND_PENDING as its status.
    [[nodiscard]] static stores::ShipmentRecord pending(platform::TimePoint at, std::string transactionID,
                                                        std::string status = "REFUND_PENDING")
    {
        auto record = label(at, true, std::move(transactionID));
        record.status = std::move(status);
        return record;
    }
};

TEST_F(RefundSyncTest, Throttle_SixtySecondsInclusiveClockSetBackRuns)
{
    addRecords({pending(clock.now() - 1h, "tx-a")});
    sync();
    EXPECT_EQ(askedTransactions().size(), 1u);
    // Exactly 60 seconds after the last run is still inside the throttle, so no request is made.
    clock.advance(60s);
    sync();
    EXPECT_EQ(askedTransactions().size(), 1u);
    // One millisecond past 60 seconds lets the sync run.
    clock.advance(1ms);
    sync();
    EXPECT_EQ(askedTransactions().size(), 2u);
    // A clock set back ten minutes, to before the last run, does not hold the sync back.
    clock.advance(-10min);
    sync();
    EXPECT_EQ(askedTransactions().size(), 3u);
}

TEST_F(RefundSyncTest, Run_FirstFiftyPendingInLogOrderRefundedInAnyCaseMarked)
{
    std::vector<stores::ShipmentRecord> records;
    // Row i is 1000 - i minutes old, so tx-119 is the newest; even rows are REFUND_PENDING and odd
    // rows REFUND_REQUESTED, and both count as pending.
    for (int i = 0; i < 120; ++i) {
        records.push_back(pending(clock.now() - std::chrono::minutes(1000 - i), "tx-" + std::to_string(i),
                                  i % 2 == 0 ? "REFUND_PENDING" : "REFUND_REQUESTED"));
    }
    // Newest of all, but never asked about.
    records.push_back(pending(clock.now(), ""));
    records.push_back(pending(clock.now(), "tx-error", "REFUND_ERROR"));
    records.push_back(pending(clock.now(), "tx-printed", "PRINTED"));
    addRecords(records);
    carrierControl("POST", "/__control/transactions",
                   json::array({{{"object_id", "tx-119"}, {"status", "refunded"}},
                                {{"object_id", "tx-118"}, {"status", "REFUNDED"}},
                                {{"object_id", "tx-117"}, {"status", "SUCCESS"}}}));
    sync();

    std::vector<std::string> expected;
    // Exactly the fifty newest pending rows, newest first: tx-119 down to tx-70.
    for (int i = 119; i >= 70; --i) {
        expected.push_back("tx-" + std::to_string(i));
    }
    EXPECT_EQ(askedTransactions(), expected);
    // A carrier status of refunded in any case marks the row REFUNDED, while SUCCESS leaves tx-117
    // as it was.
    EXPECT_EQ(statusOf("tx-119"), "REFUNDED");
    EXPECT_EQ(statusOf("tx-118"), "REFUNDED");
    EXPECT_EQ(statusOf("tx-117"), "REFUND_REQUESTED");
    EXPECT_EQ(statusOf("tx-error"), "REFUND_ERROR");
}

TEST_F(RefundSyncTest, Failures_SilentAndTheRowStaysPending)
{
    addRecords({pending(clock.now() - 1h, "tx-a")});
    carrierControl("POST", "/__control/transactions", json::array({{{"object_id", "tx-a"}, {"status", "REFUNDED"}}}));

    // One failing GET on any transaction leaves the row pending.
    carrierControl("POST", "/__control/faults", {{"method", "GET"}, {"path", "/transactions/*"}, {"times", 1}});
    sync();
    EXPECT_EQ(statusOf("tx-a"), "REFUND_PENDING");

    // A write the database refuses changes nothing either.
    sqlite3* db = nullptr;
    // Opens the log's database file directly so a trigger can refuse every later update of the
    // shipments table.
    ASSERT_EQ(sqlite3_open(paths.dataFile("mailing_log.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE UPDATE ON shipments BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    // 61 seconds clears the 60-second throttle so the second sync runs.
    clock.advance(61s);
    sync();
    // The second sync still asks the carrier, but the refused write leaves the status as it was.
    EXPECT_EQ(askedTransactions().size(), 2u);
    EXPECT_EQ(statusOf("tx-a"), "REFUND_PENDING");

    // Neither the failed request nor the refused write reaches the error log or an alert.
    EXPECT_EQ(errorEntries(), 0u);
    EXPECT_TRUE(prompter.alerts().empty());
}

// ---- Hand-offs ----

TEST_F(AppStateTest, FillFromInvoice_ObserversOfTheCounterSeeRecipientAndReference)
{
    postwick::portal::QuillonInvoice invoice;
    invoice.invoiceID = "1234567";
    invoice.buyerName = "Ann Buyer";
    invoice.address.name = "Ann Buyer";
    invoice.address.company = "Gold Coins Inc.";
    invoice.address.street1 = "1 Main St";
    state->setTab(state::MainTab::MasterLog);

    shipping::ShippoAddress seen;
    QString reference;
    // The handler reads the draft when the counter changes, so the checks below prove the
    // recipient and reference are in place before the signal is emitted.
    QObject::connect(state, &state::AppState::draftFillCountChanged, state, [&] {
        seen = state->draftTo();
        reference = state->draftReference();
    });
    state->fillFromInvoice(invoice);
    EXPECT_EQ(seen, invoice.address);
    EXPECT_EQ(seen.company, "Gold Coins Inc.");
    EXPECT_EQ(reference, "1234567");
    EXPECT_EQ(state->draftFillCount(), 1);
    // Filling from an invoice also switches to the New Label tab.
    EXPECT_EQ(state->tab(), state::MainTab::NewLabel);
}

TEST_F(AppStateTest, FillRecipient_TwiceWhileSignedOut_CountsTwiceShortensCompany)
{
    stores::PostalContact contact;
    contact.name = "Ann Buyer";
    contact.company = "Gold Coins Inc.";
    contact.street1 = "1 Main St";
    contact.country = "";
    // An invoice fill first sets the reference to 99 and the counter to 1, so the checks below
    // show what fillRecipient changes.
    state->fillFromInvoice(postwick::portal::QuillonInvoice{"99", "Someone", {}, {}, {}, {}, {}, {}, {}, {}});
    state->setTab(state::MainTab::Settings);
    QSignalSpy counter(state, &state::AppState::draftFillCountChanged);

    state->fillRecipient(contact);
    state->fillRecipient(contact);
    // Two fills with the same contact still signal twice, bringing the counter to 3.
    EXPECT_EQ(counter.count(), 2);
    EXPECT_EQ(state->draftFillCount(), 3);
    // A contact fill clears the invoice reference.
    EXPECT_EQ(state->draftReference(), "");
    // Worked example of the shortening: Gold Coins Inc. becomes G C Inc.; an empty country becomes
    // US.
    EXPECT_EQ(state->draftTo().company, "G C Inc.");
    EXPECT_EQ(state->draftTo().country, "US");
    EXPECT_EQ(state->tab(), state::MainTab::NewLabel);
    // All of this works while signed out.
    EXPECT_EQ(state->flow(), state::AppFlow::Login);
}

// Words an older version kept in the settings for the next sign-in become the desk's notices,
// one line each, and leave the settings.
TEST_F(AppStateTest, Start_WordsAnOlderVersionKept_BecomeDeskNotices)
{
    // Two notices are kept under the settings key used before, then a new start reads them.
    settings.setValue(AppState::nextSignInNoticesKey,
                      std::vector<std::string>{"The label for Ann Lee was not bought.", "The label for Bo Park was not "
                                                                                        "printed."});
    startAgain();
    EXPECT_EQ(deskNotices(), (std::vector<std::string>{"The label for Ann Lee was not bought.",
                                                       "The label for Bo Park was not printed."}));
    // The start moves them to the desk notices and removes the settings key.
    EXPECT_EQ(settings.stringListValue(AppState::nextSignInNoticesKey), std::nullopt);
    startAgain();
    // A second start still shows two notices: they are kept, not added again.
    EXPECT_EQ(deskNotices().size(), 2u);
}

// A desk_notices.json cut short (a disk that filled, a copy that broke off) is not read as an
// empty board in silence: the start says in the error log that the desk's words could not be
// read and where their file went, and the file is there, whole, for support.
TEST_F(AppStateTest, Start_DeskNoticesCutShort_TheErrorLogSaysSoAndWhereTheFileWent)
{
    const std::string whole =
        R"({"notices":[{"key":"rate-a","text":"A label for Ann Lee (invoice 12345) bought )"
        R"(before Postwick closed was found and recorded — print it from My Mailing Log.","ok":false}]})";
    // Half of the valid JSON, so the file cannot be parsed.
    const std::string cut = whole.substr(0, whole.size() / 2);
    {
        // The stream is closed before startAgain reads the file.
        std::ofstream(paths.dataFile("desk_notices.json"), std::ios::binary | std::ios::trunc) << cut;
    }
    const std::size_t before = errorEntries();
    startAgain();
    // The error-log entry is written asynchronously, so the count is polled.
    ASSERT_TRUE(waitUntil([&] { return errorEntries() == before + 1; }));
    const stores::APIErrorEntry& said = errorLog->entries().front();
    EXPECT_EQ(said.context, "Buy & Print");
    EXPECT_THAT(said.detail, ::testing::StartsWith("The desk's words about label purchases could not be read; their "
                                                   "file was moved aside to "));
    EXPECT_TRUE(deskNotices().empty());
    // The path it names holds the file as it was found.
    const std::string named = said.detail.substr(said.detail.find(" to ") + 4);
    const std::filesystem::path aside = named.substr(0, named.find(". Look in My Mailing Log"));
    // The file is moved within its own directory, under desk_notices.json.corrupt- plus a suffix.
    EXPECT_EQ(aside.parent_path(), paths.dataFile("desk_notices.json").parent_path());
    EXPECT_THAT(aside.filename().string(), ::testing::StartsWith("desk_notices.json.corrupt-"));
    std::ifstream in(aside, std::ios::binary);
    // Its bytes are exactly the truncated content that was written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), cut);
    // Said once: the next start finds no damaged file.
    startAgain();
    QCoreApplication::processEvents();
    // The file is gone from its usual place, so the next start adds no second entry.
    EXPECT_EQ(errorEntries(), before + 1);
}

} // namespace
} // namespace postwick::gui::state::testing
