/*
 * Drives UpdateChecker through the fixture's local HTTPS sandbox, prompter, error log and
 * environment hooks, covering feed checks, staging of signed archives, relaunch through a swap
 * helper, and destruction mid-request. Each test calls checkNow or checkOnLaunch, then
 * installUpdate, then relaunchNow, and waits on busy() or on the fixture's counters, because
 * requests run on the global thread pool and resume on the main event loop. Alerts land in
 * prompter, reports in errors(), and started, quits and exits record what a relaunch asked of the
 * environment. Requests, alerts and errors accumulate across steps of one test, so assertions
 * compare against counts taken before each step.
 */
#include "gui/updates/UpdateChecker.h"

#include <filesystem>
#include <string>
#include <utility>

#include <gtest/gtest.h>
#include <signal.h>

#include <QProcess>
#include <QTest>
#include <QThreadPool>

#include "UpdateFixture.h"
#include "core/platform/AppPaths.h"

namespace postwick::gui::updates {
namespace {

namespace fs = std::filesystem;
using Phase = UpdateChecker::Phase;
using test::ArchiveEntry;

// Mixes the gtest base with UpdateFixture so the fixture's members (config, sandbox, checker,
// prompter, started, quits, exits) are reachable directly, and adds helpers shared by the tests
// below.
class UpdateCheckerTest : public ::testing::Test, public test::UpdateFixture {
protected:
    // The alerts shown since the test began, as "title / message".
    std::vector<std::string> alertTexts() const
    {
        // Flattened to one string per alert so tests can match a whole alert, or its start with
        // rfind(prefix, 0) == 0.
        std::vector<std::string> texts;
        for (const auto& alert : prompter.alerts()) {
            texts.push_back(alert.title + " / " + alert.message);
        }
        return texts;
    }

    // A new checker over that feed, starting the menu's check (announce) or the launch's.
    void startCheck(const std::string& feedUrl, const std::string& feedBody, bool announce)
    {
        // Set before makeChecker so the freshly built checker reads this URL; the previous checker
        // is replaced rather than reused.
        config.updateFeedUrl = feedUrl;
        feed(feedBody);
        makeChecker();
        // The menu path (checkNow) reports every outcome as an alert; the launch path
        // (checkOnLaunch) stays silent, as the first test checks case by case.
        if (announce) {
            checker->checkNow();
        }
        else {
            checker->checkOnLaunch();
        }
    }

    // Offers v2.0 and waits until it is available.
    void offerV2(std::optional<std::int64_t> size = std::nullopt, const std::string& query = {})
    {
        // publish returns the archive's byte size, which becomes the feed's size unless the caller
        // passes one, such as 1000 to test progress against a different figure.
        const auto archiveSize = publish("2.0");
        offer("2.0", "Faster labels.", size ? size : std::optional<std::int64_t>(archiveSize), query);
        checkAndWait();
        ASSERT_TRUE(checker->hasAvailable());
    }
};

// Runs each feed outcome twice, announced and silent: an announced case with a non-empty alert
// adds exactly one alert, every other run adds none. hasAvailable is true only for the newer
// version, the one case whose alert is empty, and status stays empty after every check.
TEST_F(UpdateCheckerTest, Check_EveryOutcome_AlertsOnlyWhenAnnounced)
{
    struct Case {
        const char* what;
        std::string feedUrl;
        std::string feedBody;
        std::string alert; // "" for none
    };
    // Only a prefix: the transport's own detail follows it, so cases compare by start, not by
    // whole text.
    const std::string unreachable = "Update Check Failed / Couldn't reach the update server: ";
    const std::vector<Case> cases = {
        {"404 without body", sandbox.url("/files/feed.json?status=404"), "{}",
         unreachable + "The requested URL returned error: 404"},
        {"404 with body", sandbox.url("/files/feed.json?status=404&body=missing"), "{}",
         unreachable + "The requested URL returned error: 404"},
        {"not JSON", sandbox.url("/files/feed.json"), "<html>", unreachable + "[json.exception.parse_error.101]"},
        {"an array", sandbox.url("/files/feed.json"), R"([{"version":"9","url":"u"}])",
         "Update Check Failed / The update feed couldn't be read. Try again in a few minutes, or contact Dana "
         "Whitfield: (555) 010-0100."},
        {"same version", sandbox.url("/files/feed.json"), R"({"version":"1.0.0","url":"u"})",
         "You're Up to Date / Postwick 1.0 is the latest version."},
        {"newer version", sandbox.url("/files/feed.json"), R"({"version":"1.1","url":"u"})", ""},
        {"plain http elsewhere", "http://updates.northvale.example/feed.json", "{}",
         unreachable + "The address http://updates.northvale.example/feed.json is not allowed"},
    };
    // The same checker state is rebuilt for each case and mode, so one case's result cannot leak
    // into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool announce : {true, false}) {
            const std::size_t before = prompter.alerts().size();
            startCheck(c.feedUrl, c.feedBody, announce);
            // Checks run off the main thread; the test spins the event loop for up to 10 s until
            // the checker reports idle.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 10'000));
            const auto texts = alertTexts();
            if (announce && !c.alert.empty()) {
                ASSERT_EQ(texts.size(), before + 1);
                // rfind with position 0 is zero only when the alert begins with the expected text,
                // e.g. the parse error text continues past its code.
                EXPECT_EQ(texts.back().rfind(c.alert, 0), 0U) << texts.back();
            }
            else {
                EXPECT_EQ(texts.size(), before);
            }
            // "1.1" against the running version 1.0 makes an update available; "1.0.0" counts as
            // the same version and does not.
            EXPECT_EQ(checker->hasAvailable(), c.alert.empty());
            EXPECT_EQ(checker->status(), "");
        }
    }
    // Nothing was asked of the host that is not this computer.
    for (const auto& request : sandbox.requests()) {
        // The plain-http address must be refused before sending anything, so no recorded request
        // names that host.
        EXPECT_EQ(request.find("northvale"), std::string::npos) << request;
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(UpdateCheckerTest, Check_NotConfigured_TellsOnlyTheMenu)
{
    // Three unusable setups: no URL, a placeholder host, and a key that does not parse. Each is
    // rejected without a request.
    for (const auto& [feedUrl, key] : std::vector<std::pair<std::string, std::string>>{
             {"", release.publicKey()},
             {"https://REPLACE-WITH-YOUR-HOST/app/postwick-latest.json", release.publicKey()},
             {sandbox.url("/files/feed.json"), "not-a-key"}}) {
        config.updateFeedUrl = feedUrl;
        config.updatePublicKey = key;
        // A new checker per setup, since the URL and key are read when it is built.
        makeChecker();
        checker->checkOnLaunch();
        // The launch check must neither alert nor start work; busy stays false right after the
        // call.
        EXPECT_FALSE(checker->busy());
        checker->checkNow();
        EXPECT_FALSE(checker->busy());
        ASSERT_FALSE(prompter.alerts().empty());
        EXPECT_EQ(alertTexts().back(), "Updates Not Configured / This build doesn’t have an update feed set — contact "
                                       "Dana Whitfield: (555) 010-0100.");
    }
    // Three alerts for three setups, one each from checkNow, shows checkOnLaunch added none.
    EXPECT_EQ(prompter.alerts().size(), 3U);
    EXPECT_TRUE(sandbox.requests().empty());
}

// With the alert held open the check is not over: the checker stays busy and ignores further
// checks of either kind, so one alert and one feed request result.
TEST_F(UpdateCheckerTest, Check_WhileAnAlertIsOpen_StaysBusyAndASecondCheckIsSilent)
{
    feed(R"({"version":"1.0","url":"u"})");
    prompter.holdOpen(true);
    checker->checkNow();
    // heldCount reaching 1 means the up-to-date alert is open and waiting for an answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.heldCount() == 1; }, 10'000));
    checker->checkNow();
    checker->checkOnLaunch();
    EXPECT_TRUE(checker->busy());
    // Answering the held alert is what lets the check finish and busy clear.
    ASSERT_TRUE(prompter.answerHeld(0));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 10'000));
    EXPECT_EQ(prompter.alerts().size(), 1U);
    EXPECT_EQ(requestsFor("GET /files/feed.json"), 1);
}

// A signed 2.0 archive is downloaded, unpacked into exactly one stage folder under opt, and left
// Ready with progress 1.0. relaunchNow then starts /bin/sh with swap.sh and its arguments, and
// both quits and exits are recorded once.
TEST_F(UpdateCheckerTest, Install_SignedRelease_StagesBesideTheInstallationAndRelaunches)
{
    offerV2();
    installAndWait();
    EXPECT_EQ(checker->phase(), Phase::Ready);
    EXPECT_EQ(checker->progress(), 1.0);
    EXPECT_EQ(checker->status(), "v2.0 downloaded and ready to install.");
    ASSERT_EQ(stageFolders().size(), 1U);
    const fs::path stage = opt / stageFolders().front();
    EXPECT_TRUE(checker->hasAvailable());
    // Installing again once staged changes nothing.
    const auto requestsBefore = sandbox.requests().size();
    checker->installUpdate();
    EXPECT_FALSE(checker->busy());
    EXPECT_EQ(checker->phase(), Phase::Ready);
    EXPECT_EQ(sandbox.requests().size(), requestsBefore);

    checker->relaunchNow();
    ASSERT_EQ(started.size(), 1U);
    EXPECT_EQ(started[0].program, "/bin/sh");
    // Argument order after the script: the number, the installation path, the unpacked app bundle
    // in the stage, then the stage folder.
    EXPECT_EQ(started[0].arguments, (QStringList{QString::fromStdString((stage / "swap.sh").string()), "4242",
                                                 QString::fromStdString(installation.string()),
                                                 QString::fromStdString((stage / "unpacked" / "Postwick.app").string()),
                                                 QString::fromStdString(stage.string())}));
    EXPECT_EQ(checker->status(), "Relaunching…");
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(errors().empty());
}

// Each case republishes 2.0 with one flaw; the install must fall back to Idle with no progress, no
// stage folder and the offer still available, and log one more report.
TEST_F(UpdateCheckerTest, Install_RefusedReleases_FailBackToIdleWithOneReport)
{
    const auto good = test::UpdateRelease::app("2.0");
    // Copies the good entry list and appends one extra entry, leaving good itself unchanged for
    // later cases.
    auto with = [&good](ArchiveEntry extra) {
        auto entries = good;
        entries.push_back(std::move(extra));
        return entries;
    };
    using Kind = ArchiveEntry::Kind;
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
        bool sign;
        std::string status;
    };
    const std::string notSigned =
        "Update failed: The downloaded update isn't signed by the developer of this copy of Postwick.";
    // An unsigned archive surfaces as the 404 for its missing signature file rather than as a
    // signature mismatch.
    const std::vector<Case> cases = {
        {"missing signature", good, false, "Update failed: The requested URL returned error: 404"},
        {"dot-dot", with({"Postwick.app/../../escaped", Kind::File, "x"}), true, "Update failed: The update archive"},
        {"escaping link", with({"Postwick.app/x", Kind::Symlink, "../../.."}), true,
         "Update failed: The update archive"},
        {"app in a sub-folder",
         {{"v2/", Kind::Folder}, {"v2/Postwick.app/", Kind::Folder}},
         true,
         "Update failed: The update archive didn't contain an app."},
        {"other version", test::UpdateRelease::app("2.1"), true,
         "Update failed: The update archive holds a different version than v2.0."},
    };
    offerV2();
    std::size_t reports = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The signature left by the previous case is removed first, so an unsigned publish really
        // has none.
        fs::remove(served / "Postwick-2.0.zip.sig");
        (void)publish("2.0", c.entries, c.sign);
        installAndWait();
        EXPECT_EQ(checker->phase(), Phase::Idle);
        EXPECT_EQ(checker->progress(), std::nullopt);
        EXPECT_EQ(checker->status().toStdString().rfind(c.status, 0), 0U) << checker->status().toStdString();
        EXPECT_TRUE(stageFolders().empty());
        EXPECT_TRUE(checker->hasAvailable());
        // The dot-dot entry must not have been written outside the stage.
        EXPECT_FALSE(fs::exists(folder / "escaped"));
        ++reports;
        // reports counts cases so far; the log must grow to exactly that, one entry per refused
        // release, within 5 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return errors().size() == reports; }, 5'000));
        EXPECT_EQ(errors().front().context, "Self-Update");
    }
    // Each report also came up as an alert.
    int popups = 0;
    // Every report is also shown as an alert whose message begins with its context, so popups must
    // equal the case count.
    for (const auto& alert : prompter.alerts()) {
        popups += alert.message.rfind("Self-Update: ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(popups, static_cast<int>(cases.size()));
    // No stage survived the failures, so a relaunch starts nothing.
    checker->relaunchNow();
    EXPECT_TRUE(started.empty());
}

TEST_F(UpdateCheckerTest, Install_InstallationThisAccountCannotChange_FailsBeforeAnyRequest)
{
    offerV2();
    // Marks the installation as unchangeable for this account; the install must stop before any
    // download request.
    replaceable = false;
    const int before = static_cast<int>(sandbox.requests().size());
    installAndWait();
    EXPECT_EQ(checker->phase(), Phase::Idle);
    EXPECT_EQ(checker->status().toStdString(),
              "Update failed: Postwick is installed in " + installation.string() +
                  ", which this account can't change — ask Dana Whitfield: (555) 010-0100 to install v2.0.");
    EXPECT_EQ(static_cast<int>(sandbox.requests().size()), before);
    EXPECT_TRUE(stageFolders().empty());
}

// Progress is bytes received over the expected size: with 1000 in the feed and the server holding
// after 250 bytes, it reads 0.25. The 3000-byte padding keeps the archive larger than the hold
// point.
TEST_F(UpdateCheckerTest, Install_Progress_FollowsTheFileAgainstTheExpectedSize)
{
    // Feed size 1000 and 250 bytes sent: a quarter. Then the rest, and a size from the probe.
    (void)publish("2.0", [] {
        auto entries = test::UpdateRelease::app("2.0");
        entries.push_back({"Postwick.app/padding", ArchiveEntry::Kind::File, std::string(3000, 'p')});
        return entries;
    }());
    offer("2.0", "", 1000, "?hold=250");
    checkAndWait();
    checker->installUpdate();
    EXPECT_TRUE(checker->busy());
    EXPECT_EQ(checker->phase(), Phase::Downloading);
    EXPECT_EQ(checker->status(), "Downloading v2.0…");
    ASSERT_TRUE(QTest::qWaitFor([&] { return checker->progress() == 0.25; }, 10'000));
    // Saved to show the second install writes into a different stage folder.
    const auto stagesDuringFirst = stageFolders();
    // Lets the held response finish so the download can complete.
    sandbox.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 20'000));
    EXPECT_EQ(checker->phase(), Phase::Ready);

    // No size in the feed and none in the answer: no fraction until the end.
    makeChecker();
    offer("2.0", "", std::nullopt, "?hold=250&chunked=1");
    checkAndWait();
    checker->installUpdate();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Waits until exactly one stage exists and its update.zip has reached the 250-byte
            // hold point, so the download is underway.
            const auto stages = stageFolders();
            std::error_code error;
            return stages.size() == 1 && fs::file_size(opt / stages[0] / "update.zip", error) >= 250;
        },
        10'000));
    // Progress is polled; waiting lets several polls pass, and it must still be unknown, not some
    // fraction.
    QTest::qWait(100); // several rounds of the poller
    EXPECT_EQ(checker->progress(), std::nullopt);
    EXPECT_NE(stageFolders(), stagesDuringFirst);
    sandbox.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 20'000));
    // Once the download ends, progress jumps straight to 1.0.
    EXPECT_EQ(checker->progress(), 1.0);
}

// A 500 on the archive ends the install with that status, and progress stays unknown even after
// 100 ms, so polling has stopped. The second attempt then sends one request however often
// installUpdate is called.
TEST_F(UpdateCheckerTest, Install_FailedDownload_StopsThePollerAndTheNextAttemptStartsAfresh)
{
    offerV2(1000, "?status=500");
    installAndWait();
    EXPECT_EQ(checker->status(), "Update failed: The requested URL returned error: 500");
    QTest::qWait(100);
    EXPECT_EQ(checker->progress(), std::nullopt);
    EXPECT_TRUE(stageFolders().empty());
    // Installing twice while downloading starts one download.
    offer("2.0", "", 1000, "?hold=10");
    checkAndWait();
    checker->installUpdate();
    checker->installUpdate();
    // Waits for the first request to arrive, then checks that the duplicate call did not add
    // another.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor("GET /files/Postwick-2.0.zip?hold=10") == 1; }, 10'000));
    EXPECT_EQ(requestsFor("GET /files/Postwick-2.0.zip?hold=10"), 1);
}

// A check while Ready keeps the stage when the feed still offers 2.0, but a different version
// drops it, returns to Idle and offers 3.0; relaunch then starts nothing.
TEST_F(UpdateCheckerTest, Check_WhileReady_AnotherVersionDropsTheStageTheSameVersionKeepsIt)
{
    offerV2();
    installAndWait();
    ASSERT_EQ(checker->phase(), Phase::Ready);
    checker->dismissAvailable();

    checkAndWait(); // v2.0 again
    EXPECT_EQ(checker->phase(), Phase::Ready);
    EXPECT_EQ(stageFolders().size(), 1U);

    offer("3.0");
    checkAndWait();
    EXPECT_EQ(checker->phase(), Phase::Idle);
    EXPECT_TRUE(stageFolders().empty());
    ASSERT_TRUE(checker->hasAvailable());
    EXPECT_EQ(checker->available()->version, "3.0");
    checker->relaunchNow();
    EXPECT_TRUE(started.empty());
}

// If the helper cannot start, the app stays Ready and does not quit; the failure shows in the
// status, in one log entry with the start error as detail, and in one alert.
TEST_F(UpdateCheckerTest, Relaunch_HelperCannotStart_StaysReadyAndReports)
{
    offerV2();
    installAndWait();
    startFailure = "execve: Permission denied";
    checker->relaunchNow();
    EXPECT_EQ(checker->status(), "Couldn't start the update helper: execve: Permission denied");
    EXPECT_EQ(checker->phase(), Phase::Ready);
    EXPECT_EQ(quits, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return errors().size() == 1; }, 5'000));
    EXPECT_EQ(errors().front().context, "Self-Update Relaunch");
    EXPECT_EQ(errors().front().detail, "execve: Permission denied");
    ASSERT_EQ(prompter.alerts().size(), 1U);
    EXPECT_EQ(prompter.alerts().front().message.rfind("Self-Update Relaunch: execve: Permission denied", 0), 0U);
}

// A label being bought holds the quit: the helper starts, and the forced exit is armed, only
// in the quit's last step, once the purchase has ended; a helper that cannot start then opens
// no alert, as the windows have closed, and is said in the error log.
TEST_F(UpdateCheckerTest, Relaunch_WhileALabelIsBought_StartsTheHelperOnlyOnceTheQuitHasWaited)
{
    // With a purchase in flight, relaunchNow only hands the fixture a waiting step; nothing starts
    // and nothing exits until that step runs. The loop tries a failing start first, then a
    // successful one.
    offerV2();
    installAndWait();
    purchaseInFlight = true;
    for (const QString& failure : {QStringLiteral("execve: Permission denied"), QString()}) {
        SCOPED_TRACE(failure.toStdString());
        started.clear();
        exits = 0;
        startFailure = failure;
        checker->relaunchNow();
        ASSERT_TRUE(waitingStep);
        EXPECT_TRUE(started.empty());
        EXPECT_EQ(exits, 0);

        // exchange clears waitingStep, so the next iteration's check proves relaunchNow handed
        // over a new step. Calling it with true returns whether the helper started.
        EXPECT_EQ(std::exchange(waitingStep, nullptr)(true), failure.isEmpty());
        EXPECT_EQ(started.size(), 1U);
        // The start is attempted either way, but the forced exit is armed only after a successful
        // start.
        EXPECT_EQ(exits, failure.isEmpty() ? 1 : 0);
    }
    // Only the failing iteration logs, and with the windows closed it opens no alert.
    ASSERT_EQ(errors().size(), 1U);
    EXPECT_EQ(errors().front().context, "Self-Update Relaunch");
    EXPECT_EQ(errors().front().detail, "execve: Permission denied");
    EXPECT_TRUE(prompter.alerts().empty());
}

// Destroying the checker mid-download must let the held request end by itself, so the thread pool
// drains within 10 s and nothing is logged.
TEST_F(UpdateCheckerTest, Destroyed_WhileDownloading_CancelsTheDownload)
{
    offerV2(std::nullopt, "?hold=100");
    checker->installUpdate();
    // Ensures the download request has reached the server before the checker is destroyed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return requestsFor("GET /files/Postwick-2.0.zip") == 1; }, 10'000));
    checker.reset();
    // The request notices the cancellation by itself; the stand-in still holds the rest.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(10'000));
    EXPECT_TRUE(errors().empty());
}

// A check resumes on the main queue once its request is over: a checker destroyed before
// that is left alone, whatever the request's outcome, and says nothing.
TEST_F(UpdateCheckerTest, Destroyed_WhileACheckWaits_ResumptionLeavesItAlone)
{
    struct Case {
        const char* what;
        std::string feedUrl;
        std::string feedBody;
    };
    const std::vector<Case> cases = {
        {"request failed", sandbox.url("/files/feed.json?status=404"), "{}"},
        {"feed not JSON", sandbox.url("/files/feed.json"), "<html>"},
        {"feed unreadable", sandbox.url("/files/feed.json"), "[]"},
        {"up to date", sandbox.url("/files/feed.json"), R"({"version":"1.0","url":"u"})"},
        {"newer version", sandbox.url("/files/feed.json"), R"({"version":"1.1","url":"u"})"},
    };
    // For every outcome and both modes, the checker is destroyed after the request ends but before
    // its queued resumption runs; no alert may appear.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const bool announce : {true, false}) {
            startCheck(c.feedUrl, c.feedBody, announce);
            // The request is over and its resumption queued, not yet delivered.
            ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(10'000));
            checker.reset();
            // Runs the queued resumption, which must find the checker gone and do nothing.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }
    EXPECT_TRUE(prompter.alerts().empty());

    // Destroyed while its alert is open: the answer resumes it.
    feed(R"({"version":"1.0","url":"u"})");
    config.updateFeedUrl = sandbox.url("/files/feed.json");
    makeChecker();
    // Second half: the checker is destroyed while its alert is held open, and answering that alert
    // afterwards must log nothing.
    prompter.holdOpen(true);
    checker->checkNow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return prompter.heldCount() == 1; }, 10'000));
    checker.reset();
    ASSERT_TRUE(prompter.answerHeld(0));
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_TRUE(errors().empty());
}

// The whole way: a real swap script replaces the installation once the "running" program
// (a process of the test's own) has ended, and starts the new one.
TEST_F(UpdateCheckerTest, EndToEnd_SwapReplacesTheInstallationAndStartsTheNewVersion)
{
    const fs::path marker = folder / "started";
    (void)publish("2.0", test::UpdateRelease::app("2.0", "#!/bin/sh\necho \"$0 $*\" > '" + marker.string() + "'\n"));
    offer("2.0");
    QProcess running;
    // A sixty-second sleep plays the running program; the swap must wait for its process id to
    // end.
    running.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(running.waitForStarted());
    auto real = UpdateEnvironment::forThisProgram(installation / "bin");
    auto made = environment();
    made.processId = running.processId();
    // The real detached start, so swap.sh actually runs instead of being recorded.
    made.startDetached = real.startDetached;
    checker = std::make_unique<UpdateChecker>(config, transport, errorLog, prompter, made);
    checkAndWait();
    installAndWait();
    ASSERT_EQ(checker->phase(), Phase::Ready);
    checker->relaunchNow();
    EXPECT_EQ(quits, 1);
    QTest::qWait(400);
    // While the sleep process lives, the swap has not replaced anything or started the new
    // version.
    EXPECT_FALSE(fs::exists(marker)) << "the swap waits for the running program";

    running.kill();
    running.waitForFinished();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fs::exists(marker); }, 10'000));
    // "$0 $*" with no arguments gives the launcher's path followed by a single space.
    EXPECT_EQ(*platform::AppPaths::readFile(marker), (installation / "bin" / "postwick").string() + " \n");
    EXPECT_EQ(*platform::AppPaths::readFile(installation / "VERSION"), "2.0\n");
    // The site's config file in bin is carried over into the new installation.
    EXPECT_EQ(*platform::AppPaths::readFile(installation / "bin" / "postwick-config.json"), R"({"site":"kept"})");
    EXPECT_FALSE(fs::exists(installation / "Postwick.app"));
    std::vector<std::string> names;
    // Afterwards opt holds only the installed app bundle: the stage folder has been removed.
    for (const auto& item : fs::directory_iterator(opt)) {
        names.push_back(item.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"Postwick.app"});
}

} // namespace
} // namespace postwick::gui::updates
