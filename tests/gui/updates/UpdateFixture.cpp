/*
 * Sets up an installed Postwick 1.0 in a temporary folder, with a VERSION file and a site config.
 * It also builds a deployment config that points at the sandbox's feed and the release's public
 * key, and an UpdateChecker whose process hooks only record into the fixture's fields. The helpers
 * publish archives into the served folder, write the feed the checker reads, run a check or an
 * install until the checker is no longer busy, and inspect stage folders, error-log entries and
 * sandbox requests. Teardown order matters: the checker goes first, then held downloads are let go
 * and the thread pool is drained.
 */
#include "UpdateFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QTest>
#include <QThreadPool>

namespace postwick::test {

namespace fs = std::filesystem;

UpdateFixture::UpdateFixture()
{
    // The bin folder must exist before the config inside it is written; that config lets tests see
    // whether site settings survive an install.
    fs::create_directories(installation / "bin");
    platform::AppPaths::writeAtomically(installation / "VERSION", "1.0\n");
    platform::AppPaths::writeAtomically(installation / "bin" / "postwick-config.json", R"({"site":"kept"})");
    // Every prompt answers with the first choice unless a test says otherwise.
    prompter.answerWith(0);
    // Runs in the constructor body, so every member the checker's constructor and environment()
    // use is already built.
    makeChecker();
}

UpdateFixture::~UpdateFixture()
{
    checker.reset();
    // Downloads held by the stand-in go on; the requests end and their tasks finish.
    sandbox.release();
    // Waits up to 20 s for pool tasks to finish; the two event passes then deliver whatever they
    // queued back to the main thread.
    QThreadPool::globalInstance()->waitForDone(20'000);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

platform::DeploymentConfig UpdateFixture::configured()
{
    platform::DeploymentConfig made = platform::DeploymentConfig::defaults();
    // The sandbox serves the served folder under /files/, so whatever feed() writes is what the
    // checker fetches here.
    made.updateFeedUrl = sandbox.url("/files/feed.json");
    // Archives signed with release.sign verify against this key; publishing with sign false gives
    // an archive that does not.
    made.updatePublicKey = release.publicKey();
    made.supportContact = "Dana Whitfield: (555) 010-0100";
    return made;
}

gui::updates::UpdateEnvironment UpdateFixture::environment()
{
    gui::updates::UpdateEnvironment made;
    made.currentVersion = "1.0";
    made.installation = installation;
    made.processId = 4242;
    made.pollInterval = std::chrono::milliseconds(20);
    // Answers from the replaceable field for every path, so a test can flip it before installing.
    made.isReplaceable = [this](const fs::path&) { return replaceable; };
    // Each start is recorded whatever the answer; a non-empty startFailure makes the start report
    // failure.
    made.startDetached = [this](const QString& program, const QStringList& arguments) {
        started.push_back({program, arguments});
        return startFailure;
    };
    // With a purchase in flight, the last step is kept in waitingStep and the quit is counted at
    // once; otherwise the step runs now with false and the quit counts only if the step returns
    // true.
    made.quit = [this](std::function<bool(bool)> last) {
        if (purchaseInFlight) {
            waitingStep = std::move(last);
            ++quits;
        }
        else if (last(false)) {
            ++quits;
        }
    };
    // Counts only; the function handed in is never run.
    made.exitSoon = [this](const std::function<void()>&) { ++exits; };
    return made;
}

void UpdateFixture::makeChecker()
{
    // Replaces any earlier checker; environment() is rebuilt so the new hooks write to the same
    // fixture fields.
    checker = std::make_unique<gui::updates::UpdateChecker>(config, transport, errorLog, prompter, environment());
}

std::int64_t UpdateFixture::publish(const std::string& version, std::optional<std::vector<ArchiveEntry>> entries,
                                    bool sign)
{
    // The name matches the URL that offer() puts in the feed.
    const fs::path zip = served / ("Postwick-" + version + ".zip");
    UpdateRelease::writeZip(zip, entries ? *entries : UpdateRelease::app(version));
    if (sign) {
        release.sign(zip);
    }
    // Returned so a test can put the true size, or a different one, in the feed.
    return static_cast<std::int64_t>(fs::file_size(zip));
}

void UpdateFixture::feed(const std::string& json)
{
    platform::AppPaths::writeAtomically(served / "feed.json", json);
}

void UpdateFixture::offer(const std::string& version, const std::string& notes, std::optional<std::int64_t> size,
                          const std::string& query)
{
    // For offer("2.0", "", 1000, "?hold=250") the URL ends /files/Postwick-2.0.zip?hold=250 and
    // size is 1000; size is left out when not given.
    nlohmann::json document = {
        {"version", version}, {"url", sandbox.url("/files/Postwick-" + version + ".zip" + query)}, {"notes", notes}};
    if (size) {
        document["size"] = *size;
    }
    feed(document.dump());
}

void UpdateFixture::checkAndWait()
{
    checker->checkNow();
    // EXPECT rather than ASSERT: after a 10 s time-out the test still goes on and reports.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 10'000));
}

void UpdateFixture::installAndWait()
{
    checker->installUpdate();
    // Installs get 30 s because they download and stage the archive before busy clears.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !checker->busy(); }, 30'000));
}

std::vector<std::string> UpdateFixture::stageFolders() const
{
    std::vector<std::string> names;
    for (const auto& item : fs::directory_iterator(opt)) {
        const std::string name = item.path().filename().string();
        // rfind at position 0 is a starts-with test; only entries directly inside opt are looked
        // at.
        if (name.rfind(".pwupdate-", 0) == 0) {
            names.push_back(name);
        }
    }
    return names;
}

std::vector<stores::APIErrorEntry> UpdateFixture::errors()
{
    // Entries are added on the main queue.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return errorLog.entries();
}

int UpdateFixture::requestsFor(const std::string& prefix) const
{
    int count = 0;
    for (const auto& request : sandbox.requests()) {
        // Same starts-with test; for example, prefix "/files/" counts every archive and feed
        // request.
        count += request.rfind(prefix, 0) == 0 ? 1 : 0;
    }
    return count;
}

} // namespace postwick::test
