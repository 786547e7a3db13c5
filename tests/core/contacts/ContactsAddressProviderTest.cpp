/*
 * Drives ContactsAddressProvider against a FakeContactSource, and in one case a VCardFolderSource.
 * It checks how legacy records or cards become sorted PostalContact entries, and how the provider
 * reports progress, writes its cache file, asks for access and builds a diagnostics report. Each
 * call answers through a callback posted to mainQueue, so the helpers readAll and diagnose pump
 * runNext until the answer arrives, failing the test if the queue empties first. Time-outs come
 * from the ManualOneShotScheduler, and the FakeClock supplies the elapsed seconds printed in
 * diagnostics lines.
 */
#include "core/contacts/ContactsAddressProvider.h"

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include "core/Error.h"
#include "core/contacts/AddressLoadTimeout.h"
#include "core/contacts/VCardFolderSource.h"
#include "core/platform/AppPaths.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "core/platform/MemorySettings.h"
#include "core/stores/ErrorLog.h"
#include "support/FakeContactSource.h"
#include "support/RecordingPrompter.h"
#include "support/TemporaryDirectory.h"
#include "support/WaitingExecutor.h"

namespace postwick::contacts {
namespace {

using namespace std::chrono_literals;
using stores::PostalContact;

LegacyRecord person(std::string first, std::string last, std::vector<std::optional<LegacyAddress>> addresses)
{
    // Only names and addresses are set; a person whose address list is empty yields no entry.
    LegacyRecord record;
    record.firstName = std::move(first);
    record.lastName = std::move(last);
    record.addresses = std::move(addresses);
    return record;
}

SourceContact cardNamed(std::string given, std::string iso = "US")
{
    // Each card carries exactly one home address, so it yields one entry; iso sets that address's
    // country code.
    SourceContact contact;
    contact.givenName = std::move(given);
    contact.postalAddresses.push_back({"1 Main St", "Town", "NY", "10001", std::move(iso), "home"});
    return contact;
}

class ProviderTest : public ::testing::Test {
protected:
    // Authorized by default so reads proceed; single tests set other statuses.
    ProviderTest() { source->status = ContactSource::Authorized; }

    // Releases fake calls still blocked on held so their threads can return.
    ~ProviderTest() override { held->release(); }

    // Runs the main queue until the read has ended; counts the progress reports on the way.
    std::vector<PostalContact> readAll()
    {
        std::optional<stores::AddressProvider::ContactsOutcome> outcome;
        provider->allContacts(
            [&](stores::AddressProvider::ContactsOutcome delivered) { outcome.emplace(std::move(delivered)); });
        while (!outcome) {
            if (!mainQueue.runNext()) {
                ADD_FAILURE() << "the read never ended";
                return {};
            }
        }
        // take either returns the contacts or rethrows the read's error, which
        // ReadError_ThrownWithNoCacheWritten relies on.
        return outcome->take();
    }

    std::string diagnose()
    {
        std::optional<std::string> report;
        provider->diagnostics([&](std::string text) { report = std::move(text); });
        while (!report) {
            if (!mainQueue.runNext()) {
                ADD_FAILURE() << "the diagnosis never ended";
                return {};
            }
        }
        // Drains whatever the diagnosis queued after its report, so later checks see an empty
        // queue.
        mainQueue.runPending();
        return *report;
    }

    void useSource(std::shared_ptr<ContactSource> other)
    {
        // Only the source changes; queue, scheduler, clock, log and cache path stay shared with
        // the fixture.
        provider = std::make_unique<ContactsAddressProvider>(std::move(other), mainQueue, scheduler, clock, errorLog,
                                                             cacheFile);
    }

    test::TemporaryDirectory dir;
    platform::AppPaths paths{dir / "data", dir / "tmp"};
    std::filesystem::path cacheFile = dir / "data" / "Postwick" / "contacts_cache.json";
    test::WaitingExecutor mainQueue;
    platform::ManualOneShotScheduler scheduler;
    platform::FakeClock clock{platform::TimePoint{} + 1000h};
    test::RecordingPrompter prompter;
    platform::DeploymentConfig config = platform::DeploymentConfig::defaults();
    // Shares mainQueue and prompter, so logged diagnostics can be read back and any user alert
    // checked.
    stores::ErrorLog errorLog{paths, mainQueue, prompter, clock, config};
    std::shared_ptr<test::Hold> held = std::make_shared<test::Hold>();
    std::shared_ptr<test::FakeContactSource> source = std::make_shared<test::FakeContactSource>();
    // Declared last, so every member it takes by reference is already constructed.
    std::unique_ptr<ContactsAddressProvider> provider =
        std::make_unique<ContactsAddressProvider>(source, mainQueue, scheduler, clock, errorLog, cacheFile);
};

TEST_F(ProviderTest, Progress_EveryStepOfEachLayer_NothingWithoutACallback)
{
    std::vector<std::size_t> reports;
    provider->setOnProgress([&](std::size_t scanned) { reports.push_back(scanned); });
    source->legacy.emplace();
    // 4100 persons plus one non-person record: the non-person gives no entry, and legacy progress
    // comes every 2000 records, giving 2000 and 4000.
    for (int i = 0; i < 4100; ++i) {
        source->legacy->push_back(person("P", std::to_string(i), {LegacyAddress{}}));
    }
    source->legacy->push_back(LegacyRecord{.isPerson = false, .addresses = {LegacyAddress{}}});
    EXPECT_EQ(readAll().size(), 4100U);
    EXPECT_EQ(reports, (std::vector<std::size_t>{2000, 4000}));

    reports.clear();
    source->legacy.reset();
    // Cards report every 500, so 1200 cards give 500 and 1000.
    source->cards.assign(1200, cardNamed("Card"));
    EXPECT_EQ(readAll().size(), 1200U);
    EXPECT_EQ(reports, (std::vector<std::size_t>{500, 1000}));

    // With an empty callback the read must queue no progress tasks, leaving the queue empty once
    // it ends.
    provider->setOnProgress({});
    (void)readAll();
    EXPECT_EQ(mainQueue.pending(), 0U);
}

TEST_F(ProviderTest, LegacyRecordsFound_CardsNeverRead_OnlyAddresslessPersons_CardsRead)
{
    source->cards = {cardNamed("Card")};
    // Legacy records that yield an address win, and the cards are never opened.
    source->legacy = std::vector<LegacyRecord>{person("Legacy", "One", {LegacyAddress{}})};
    const auto fromLegacy = readAll();
    ASSERT_EQ(fromLegacy.size(), 1U);
    EXPECT_EQ(fromLegacy[0].name, "Legacy One");
    EXPECT_EQ(source->cardReads, 0);

    // A legacy list whose persons have no address falls through to the cards, which are read once.
    source->legacy = std::vector<LegacyRecord>{person("No", "Address", {})};
    const auto fromCards = readAll();
    ASSERT_EQ(fromCards.size(), 1U);
    EXPECT_EQ(fromCards[0].name, "Card");
    EXPECT_EQ(source->cardReads, 1);
}

TEST_F(ProviderTest, Sort_CaseIgnoredAndStable)
{
    // Names compare without case and ties keep input order, so "Alice" stays ahead of "alice"
    // because it was listed first.
    source->cards = {cardNamed("bob"), cardNamed("Alice"), cardNamed("alice")};
    const auto contacts = readAll();
    ASSERT_EQ(contacts.size(), 3U);
    EXPECT_EQ(contacts[0].name, "Alice");
    EXPECT_EQ(contacts[1].name, "alice");
    EXPECT_EQ(contacts[2].name, "bob");
}

TEST_F(ProviderTest, LegacyPerson_OneEntryPerAddress_NameStreetAndCountryRules)
{
    LegacyRecord three = person("Ann", "Lee", {});
    three.organization = "Lee Coins";
    three.firstPhone = "555-0101";
    three.firstEmail = "ann@example.com";
    // Expected: the null entry gives nothing, so three entries remain; extra street lines join
    // with spaces into street2; "ca" is raised to "CA"; a missing code becomes "US".
    three.addresses = {LegacyAddress{.street = "1 First St\nFloor 2\nRoom 3", .countryCode = "ca"},
                       std::nullopt, // an entry of an unexpected form
                       LegacyAddress{.street = "2 Second St", .city = "Town", .countryCode = std::nullopt},
                       LegacyAddress{.street = "3 Third St", .label = "work"}};
    // A blank name makes the organisation the name and empties company; the third record has
    // neither, so its name is "" and sorts first.
    LegacyRecord company = person("", " ", {LegacyAddress{}});
    company.organization = "Only Company";
    source->legacy = std::vector<LegacyRecord>{three, company, person("", "", {LegacyAddress{}})};

    const auto contacts = readAll();
    ASSERT_EQ(contacts.size(), 5U);
    // Sorted: "" first, then "Ann Lee" ×3 in read order, then "Only Company".
    EXPECT_EQ(contacts[0].name, "");
    EXPECT_EQ(contacts[0].company, "");
    std::set<std::string> ids;
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(contacts[i].name, "Ann Lee");
        EXPECT_EQ(contacts[i].company, "Lee Coins");
        EXPECT_EQ(contacts[i].phone, "555-0101");
        EXPECT_EQ(contacts[i].email, "ann@example.com");
        ids.insert(contacts[i].id);
    }
    // Each address entry of one person must get its own id.
    EXPECT_EQ(ids.size(), 3U);
    EXPECT_EQ(contacts[1].street1, "1 First St");
    EXPECT_EQ(contacts[1].street2, "Floor 2 Room 3");
    EXPECT_EQ(contacts[1].country, "CA");
    EXPECT_EQ(contacts[2].street2, "");
    EXPECT_EQ(contacts[2].country, "US");
    EXPECT_EQ(contacts[3].label, "work");
    EXPECT_EQ(contacts[4].name, "Only Company");
    EXPECT_EQ(contacts[4].company, "");
}

TEST_F(ProviderTest, CardCountry_EmptyStaysEmpty_LowerCaseRaised)
{
    // Unlike a legacy record's missing code, an empty card country stays empty.
    source->cards = {cardNamed("A", ""), cardNamed("B", "de")};
    const auto contacts = readAll();
    ASSERT_EQ(contacts.size(), 2U);
    EXPECT_EQ(contacts[0].country, "");
    EXPECT_EQ(contacts[1].country, "DE");
}

TEST_F(ProviderTest, ReadError_ThrownWithNoCacheWritten)
{
    // The fake throws this text; take must rethrow it as SystemError, and no cache file may
    // appear.
    source->cardError = "The contacts folder can't be read.";
    try {
        (void)readAll();
        FAIL() << "the read succeeded";
    }
    catch (const SystemError& error) {
        EXPECT_STREQ(error.what(), "The contacts folder can't be read.");
    }
    EXPECT_FALSE(std::filesystem::exists(cacheFile));
}

TEST_F(ProviderTest, TimeOut_ThenTheLateReadStillWritesThePrivateCache)
{
    source->cards = {cardNamed("Late")};
    // holdReads keeps the card read blocked past the 170s limit.
    source->holdReads = held;
    std::optional<stores::AddressProvider::ContactsOutcome> outcome;
    provider->allContacts(
        [&](stores::AddressProvider::ContactsOutcome delivered) { outcome.emplace(std::move(delivered)); });
    scheduler.advance(170s);
    ASSERT_TRUE(mainQueue.runNext());
    ASSERT_TRUE(outcome.has_value());
    EXPECT_THROW((void)outcome->take(), AddressLoadTimeout);

    held->release();
    // Polled, because the late read writes the cache on its own thread and queues nothing to wait
    // on.
    ASSERT_TRUE(test::WaitingExecutor::waitFor([&] { return std::filesystem::exists(cacheFile); }));
    const auto cached = nlohmann::json::parse(platform::AppPaths::readFile(cacheFile).value_or("null"));
    ASSERT_EQ(cached.size(), 1U);
    EXPECT_EQ(cached[0]["name"], "Late");
    struct stat info {};
    ASSERT_EQ(::stat(cacheFile.c_str(), &info), 0);
    // Owner read and write only, with no group or other bits.
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    EXPECT_EQ(mainQueue.pending(), 0U);
}

TEST_F(ProviderTest, RequestAccess_DecidedAtOnce_UndecidedAskedOnceForAllCallers)
{
    const struct {
        int status;
        bool granted;
    } decided[] = {{1, false}, {2, false}, {3, true}, {4, true}};
    for (const auto& row : decided) {
        source->status = row.status;
        std::optional<bool> answer;
        provider->requestAccess([&](stores::AddressProvider::AccessOutcome granted) { answer = granted.take(); });
        ASSERT_TRUE(mainQueue.runNext());
        EXPECT_EQ(answer, row.granted) << row.status;
    }
    EXPECT_EQ(source->accessQuestions, 0);

    // While the status is undecided, two callers each get a status read first; then one question
    // is asked and a single answer reaches both.
    source->status = ContactSource::NotDetermined;
    std::vector<bool> answers;
    const auto collect = [&](stores::AddressProvider::AccessOutcome granted) { answers.push_back(granted.take()); };
    provider->requestAccess(collect);
    provider->requestAccess(collect);
    // Both statuses come back before anyone is asked.
    ASSERT_TRUE(mainQueue.runNext());
    ASSERT_TRUE(mainQueue.runNext());
    EXPECT_TRUE(provider->accessRequestPending());
    EXPECT_EQ(source->accessQuestions, 1);
    source->answerAccess(true);
    ASSERT_TRUE(mainQueue.runNext());
    EXPECT_EQ(answers, (std::vector<bool>{true, true}));
    EXPECT_FALSE(provider->accessRequestPending());
}

// The status may touch a folder on a hung mount: the caller's thread never reads it.
TEST_F(ProviderTest, Status_ReadOffTheCallersThread_ForAccessAndDiagnostics)
{
    std::optional<bool> answer;
    provider->requestAccess([&](stores::AddressProvider::AccessOutcome granted) { answer = granted.take(); });
    while (!answer && mainQueue.runNext()) {
    }
    EXPECT_EQ(answer, true);
    // The first 33 characters are the status line, including its newline.
    EXPECT_EQ(diagnose().substr(0, 33), "Auth status: 3 (3 = full access)\n");

    // One status read comes from requestAccess and one from diagnostics; neither may be on the
    // test thread.
    const auto threads = source->statusThreads();
    EXPECT_EQ(threads.size(), 2U);
    for (const auto& thread : threads) {
        EXPECT_NE(thread, std::this_thread::get_id());
    }
}

TEST_F(ProviderTest, StatusHung_AccessTimesOutWithTheRead_DiagnosticsLineTimedOutAndTheRunGoesOn)
{
    // A hung status read makes requestAccess time out at the same 170s as a contacts read.
    source->holdStatus = held;
    std::optional<stores::AddressProvider::AccessOutcome> access;
    provider->requestAccess(
        [&](stores::AddressProvider::AccessOutcome granted) { access.emplace(std::move(granted)); });
    scheduler.advance(169s);
    EXPECT_EQ(mainQueue.pending(), 0U);
    scheduler.advance(1s);
    ASSERT_TRUE(mainQueue.runNext());
    ASSERT_TRUE(access.has_value());
    EXPECT_THROW((void)access->take(), AddressLoadTimeout);

    std::optional<std::string> report;
    provider->diagnostics([&](std::string text) { report = std::move(text); });
    // Twenty seconds is enough for the diagnostics' own wait on the hung status; every later probe
    // line must still appear.
    scheduler.advance(20s);
    while (!report && mainQueue.runNext()) {
    }
    ASSERT_TRUE(report.has_value());
    // Every probe shows 0.0s because the FakeClock was not advanced.
    EXPECT_EQ(*report, "Auth status: TIMED OUT (3 = full access)\n"
                       "PASS Legacy AB open: nil — no access — 0.0s\n"
                       "PASS Legacy AB people(): no access — 0.0s\n"
                       "PASS CN containers: 1 containers — 0.0s\n"
                       "PASS CN raw fetch, first 1000, no unify: 0 contacts — 0.0s\n"
                       "PASS CN unified fetch, first 1000: 0 contacts — 0.0s");
}

class DiagnosticsTest : public ProviderTest {};

TEST_F(DiagnosticsTest, FolderSource_SixLinesCountingAtMostAThousand)
{
    platform::MemorySettings settings;
    settings.setValue(VCardFolderSource::folderKey, (dir / "contacts").string());
    std::filesystem::create_directories(dir / "contacts");
    const auto writeCards = [&](int count) {
        std::ofstream file(dir / "contacts" / "all.vcf", std::ios::trunc);
        for (int i = 0; i < count; ++i) {
            file << "BEGIN:VCARD\nVERSION:3.0\nN:N" << i << ";A;;;\nEND:VCARD\n";
        }
    };
    // The third argument answers whether the folder can be read; here it always can.
    useSource(std::make_shared<VCardFolderSource>(settings, dir / "default", [](const auto&) { return true; }));
    const std::string legacyLines = "Auth status: 3 (3 = full access)\n"
                                    "PASS Legacy AB open: nil — no access — 0.0s\n"
                                    "PASS Legacy AB people(): no access — 0.0s\n"
                                    "PASS CN containers: 1 containers — 0.0s\n";
    // 5000 cards make both fetch lines stop at 1000, while 12 cards count as 12.
    writeCards(5000);
    EXPECT_EQ(diagnose(), legacyLines + "PASS CN raw fetch, first 1000, no unify: 1000 contacts — 0.0s\n"
                                        "PASS CN unified fetch, first 1000: 1000 contacts — 0.0s");
    writeCards(12);
    EXPECT_EQ(diagnose(), legacyLines + "PASS CN raw fetch, first 1000, no unify: 12 contacts — 0.0s\n"
                                        "PASS CN unified fetch, first 1000: 12 contacts — 0.0s");
}

TEST_F(DiagnosticsTest, HungProbe_TimedOutLineAndTheRunGoesOn_OneLogEntryWithoutAlert)
{
    // The seconds keep their full stop in a locale that writes a comma.
    ::setenv("LC_ALL", "de_DE.UTF-8", 1);
    // LC_ALL is set in the environment first, so setlocale with "" picks up the German locale
    // whose decimal separator is a comma.
    const char* const german = std::setlocale(LC_ALL, "");
    source->status = ContactSource::Denied;
    source->holdLegacyOpen = held;
    source->legacy = std::vector<LegacyRecord>{person("A", "B", {}), person("C", "D", {})};
    source->containers = 2;
    source->cardError = "Access to the contacts folder was refused.";

    std::optional<std::string> report;
    provider->diagnostics([&](std::string text) { report = std::move(text); });
    ASSERT_TRUE(mainQueue.runNext()); // the status line; the first probe starts
    // The scheduler times out the hung legacy open, and the matching clock advance makes that line
    // show 20.0s.
    clock.advance(20s);
    scheduler.advance(20s);
    while (!report && mainQueue.runNext()) {
    }
    // Restored before any assertion, so a failed ASSERT cannot leave the process in the German
    // locale.
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LC_ALL");
    // A null result means the locale was never applied, and the full-stop check would prove
    // nothing.
    ASSERT_NE(german, nullptr) << "the de_DE.UTF-8 locale is not installed";
    ASSERT_TRUE(report.has_value());
    EXPECT_EQ(*report, "Auth status: 2 (3 = full access)\n"
                       "FAIL Legacy AB open: TIMED OUT — 20.0s\n"
                       "PASS Legacy AB people(): 2 people — 0.0s\n"
                       "PASS CN containers: 2 containers — 0.0s\n"
                       "FAIL CN raw fetch, first 1000, no unify: Access to the contacts folder was refused. — 0.0s\n"
                       "FAIL CN unified fetch, first 1000: Access to the contacts folder was refused. — 0.0s");
    mainQueue.runPending();
    // One log entry holds the whole report, and no alert reaches the prompter.
    ASSERT_EQ(errorLog.entries().size(), 1U);
    EXPECT_EQ(errorLog.entries()[0].context, "Contacts Diagnostics");
    EXPECT_EQ(errorLog.entries()[0].detail, *report);
    EXPECT_TRUE(prompter.alerts().empty());
}

} // namespace
} // namespace postwick::contacts
