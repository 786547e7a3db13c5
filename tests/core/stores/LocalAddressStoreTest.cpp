/*
 * Tests the local address store against a real SQLite file in a temporary folder. Writes show up
 * in rows() at once, while count() and observer notices change only after the manual main queue is
 * run. Further tests cover the file's layout, name ordering and LIKE filtering, how upsert picks
 * the row key, how merge skips duplicates and reports failures, how database refusals and an
 * unusable file surface, and how the static normalized() splits one-line US addresses. Several
 * tests also open a raw Database on the same file to plant rows, triggers or garbage behind the
 * store's back.
 */
#include "core/stores/LocalAddressStore.h"

#include <algorithm>
#include <fstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/ManualExecutor.h"
#include "core/stores/SchemaDump.h"
#include "core/stores/Statement.h"
#include "core/text/Uuid.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Gives every built contact a fresh UUID, so two calls never collide on the row key; fields not
// passed stay empty.
PostalContact contact(std::string name, std::string street1 = "", std::string zip = "")
{
    PostalContact made;
    made.id = text::newUuid();
    made.name = std::move(name);
    made.street1 = std::move(street1);
    made.zip = std::move(zip);
    return made;
}

// Reduces rows to their names so ordering and filtering can be checked with ElementsAre.
std::vector<std::string> names(const std::vector<PostalContact>& contacts)
{
    std::vector<std::string> result;
    for (const auto& c : contacts) {
        result.push_back(c.name);
    }
    return result;
}

class LocalAddressStoreTest : public ::testing::Test {
protected:
    // Draining the queue right after construction runs whatever the store posted while opening, so
    // each test starts with nothing pending; the checks that count() lags behind a write depend on
    // this.
    std::unique_ptr<LocalAddressStore> open()
    {
        auto store = std::make_unique<LocalAddressStore>(m_paths, m_mainQueue, m_systemLog);
        m_mainQueue.runAll();
        return store;
    }

    // Tests open this path directly to check its mode and layout, or to tamper with it.
    std::filesystem::path file() const { return m_folder.path() / "Postwick" / "addresses.sqlite"; }

    test::TemporaryDirectory m_folder;
    platform::AppPaths m_paths{m_folder.path(), m_folder.path() / "tmp"};
    // Posted work runs only when runAll() is called, which lets tests look at the store before and
    // after queued updates.
    platform::ManualExecutor m_mainQueue;
    // Collects system log lines so the unusable-file test can assert the exact message.
    platform::CapturingSystemLog m_systemLog;
};

TEST_F(LocalAddressStoreTest, UpsertAndRemove_ChangeRowsAndPublishTheCountLater)
{
    auto store = open();
    EXPECT_EQ(store->sourceName(), "Postwick Address Book");
    EXPECT_EQ(store->count(), 0U);
    // The file must be readable and writable by its owner only (mode 0600).
    struct stat info {};
    ASSERT_EQ(::stat(file().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600U);
    int notices = 0;
    store->addObserver([&] { ++notices; });

    PostalContact ann = contact("Ann", "1 Main St", "10001");
    ann.company = "Acme";
    ann.street2 = "Apt 2";
    ann.city = "Springfield";
    ann.state = "IL";
    ann.country = "";
    ann.label = "work";
    ann.phone = "555";
    ann.email = "ann@example.com";
    // The row is written at once, but the count and the observer notice are queued, so count()
    // still reads 0 until runAll().
    store->upsert(ann);
    EXPECT_EQ(store->count(), 0U);
    m_mainQueue.runAll();
    EXPECT_EQ(store->count(), 1U);
    EXPECT_EQ(notices, 1);

    auto rows = store->rows("");
    ASSERT_EQ(rows.size(), 1U);
    EXPECT_EQ(rows[0].id, ann.id);
    EXPECT_EQ(rows[0].company, "Acme");
    EXPECT_EQ(rows[0].street2, "Apt 2");
    EXPECT_EQ(rows[0].city, "Springfield");
    EXPECT_EQ(rows[0].state, "IL");
    // An empty country is stored and read back as empty, not replaced by a default.
    EXPECT_EQ(rows[0].country, "");
    EXPECT_EQ(rows[0].label, "work");
    EXPECT_EQ(rows[0].phone, "555");
    EXPECT_EQ(rows[0].email, "ann@example.com");

    ann.name = "Ann Lee";
    // Same id with a new name updates the existing row in place, so the count stays at 1.
    store->upsert(ann);
    m_mainQueue.runAll();
    EXPECT_EQ(store->count(), 1U);
    EXPECT_THAT(names(store->rows("")), ElementsAre("Ann Lee"));

    // Removing a contact whose id has no row does not throw, and the following real remove still
    // works.
    store->remove(contact("nobody"));
    store->remove(ann);
    m_mainQueue.runAll();
    EXPECT_EQ(store->count(), 0U);
    EXPECT_THAT(store->rows(""), IsEmpty());
}

TEST_F(LocalAddressStoreTest, Open_NewFile_HasTheStoredLayout)
{
    open().reset();
    const Database db(file());
    // Each entry lists a column's name, type, not-null flag, default and key position. Only uuid
    // is a key, and no column is NOT NULL, which is why a later raw insert of a NULL uuid
    // succeeds.
    const std::vector<std::string> columns{
        "uuid|TEXT|0|-|1",    "name|TEXT|0|-|0",  "company|TEXT|0|-|0", "street1|TEXT|0|-|0",
        "street2|TEXT|0|-|0", "city|TEXT|0|-|0",  "state|TEXT|0|-|0",   "zip|TEXT|0|-|0",
        "country|TEXT|0|-|0", "label|TEXT|0|-|0", "phone|TEXT|0|-|0",   "email|TEXT|0|-|0",
    };
    EXPECT_EQ(test::tableInfo(db, "addresses"), columns);
    // Two indexes: a NOCASE index on name, used for case-ignoring order, and SQLite's automatic
    // index behind the unique uuid. The -1 entries are the rowid each index entry carries.
    const std::vector<std::string> indexes{
        "idx_addresses_name|0|1|name|0|NOCASE|1",
        "idx_addresses_name|1|-1|-|0|BINARY|0",
        "sqlite_autoindex_addresses_1|0|0|uuid|0|BINARY|1",
        "sqlite_autoindex_addresses_1|1|-1|-|0|BINARY|0",
    };
    EXPECT_EQ(test::indexInfo(db, "addresses"), indexes);
}

TEST_F(LocalAddressStoreTest, Rows_SortedByNameIgnoringAsciiCase_AndFilteredWithLike)
{
    auto store = open();
    PostalContact bob = contact("bob", "9 Elm St", "60601");
    bob.city = "Chicago";
    PostalContact carl = contact("Carl");
    carl.company = "Bobcat Ltd";
    PostalContact street2Only = contact("Dora");
    street2Only.street2 = "Bob's Place"; // street2 is not searched
    // No runAll() is needed here because rows() reads the file directly, not the queued count.
    for (const auto& c : {contact("Alice", "50% Off Plaza"), bob, carl, contact(""), street2Only}) {
        store->upsert(c);
    }
    // Ordering ignores ASCII case: the empty name sorts first, and "bob" sorts before "Carl".
    EXPECT_THAT(names(store->rows("")), ElementsAre("", "Alice", "bob", "Carl", "Dora"));
    // The filter searches name, company, street1, city and zip. "BOB" matches bob by name and Carl
    // by the company "Bobcat Ltd", but not Dora, whose match is only in street2.
    EXPECT_THAT(names(store->rows("BOB")), ElementsAre("bob", "Carl"));
    EXPECT_THAT(names(store->rows("chic")), ElementsAre("bob"));
    EXPECT_THAT(names(store->rows("606")), ElementsAre("bob"));
    // The search text's LIKE wildcards are not escaped: "_" matches any single character, and in
    // the next check "%" matches any run. So "0%" finds Alice ("50% Off Plaza") and bob (zip
    // 60601).
    EXPECT_THAT(names(store->rows("C_rl")), ElementsAre("Carl"));
    EXPECT_THAT(names(store->rows("0%")), ElementsAre("Alice", "bob"));
    // Quote-and-comment text matches no row and does not widen the result.
    EXPECT_THAT(store->rows("') OR 1=1 --"), IsEmpty());
}

TEST_F(LocalAddressStoreTest, StoredKeyNotCanonical_StaysTheKeyForUpdateAndDelete)
{
    auto store = open();
    const std::string lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    {
        // A raw connection inserts rows the store never wrote: a lowercase UUID, a non-UUID key
        // and a NULL key.
        Database raw(file());
        raw.exec("INSERT INTO addresses (uuid, name) VALUES ('" + lower +
                 "', 'Lower');"
                 "INSERT INTO addresses (uuid, name) VALUES ('legacy-7', 'Legacy');"
                 "INSERT INTO addresses (uuid, name) VALUES (NULL, 'Keyless');");
    }
    auto rows = store->rows("");
    ASSERT_EQ(rows.size(), 3U);
    // The NULL-key row sorts first under NOCASE ordering ("Keyless" before "Legacy" and "Lower")
    // and is given a parseable id. The next check shows that id is new on every read, so it cannot
    // address that row.
    EXPECT_EQ(rows[0].name, "Keyless");
    EXPECT_TRUE(text::parseUuid(rows[0].id));
    EXPECT_NE(store->rows("")[0].id, rows[0].id);
    EXPECT_EQ(rows[1].id, "legacy-7");
    EXPECT_EQ(rows[2].id, lower);

    // Non-canonical stored keys are used as given, so edits update those rows instead of adding
    // new ones.
    rows[1].city = "Edited";
    store->upsert(rows[1]);
    rows[2].city = "Edited";
    store->upsert(rows[2]);
    auto after = store->rows("");
    ASSERT_EQ(after.size(), 3U);
    EXPECT_EQ(after[1].city, "Edited");
    EXPECT_EQ(after[2].city, "Edited");

    store->remove(after[1]);
    store->remove(after[2]);
    EXPECT_THAT(names(store->rows("")), ElementsAre("Keyless"));
}

TEST_F(LocalAddressStoreTest, NewContacts_BuiltWithoutAnId_GetTheirOwnRows)
{
    auto store = open();
    PostalContact first;
    first.name = "First";
    PostalContact second;
    second.name = "Second";
    // A default-built contact already holds a parseable id that differs from the next one, so both
    // upserts create separate rows.
    EXPECT_EQ(text::parseUuid(first.id), first.id);
    EXPECT_NE(first.id, second.id);
    store->upsert(first);
    store->upsert(second);
    EXPECT_THAT(names(store->rows("")), ElementsAre("First", "Second"));
}

TEST_F(LocalAddressStoreTest, Upsert_KeyFollowsTheStoredKeyOrTheCanonicalUuid)
{
    const std::string upper = "0F8FAD5B-D9CB-469F-A165-70867728950E";
    const std::string lower = "0f8fad5b-d9cb-469f-a165-70867728950e";
    struct Case {
        std::vector<std::string> stored;
        std::string id;
        std::vector<std::string> keysAfter; // empty: refused, nothing changes
    };
    // In order: a lowercase id with no stored row is written under the uppercase form; an existing
    // uppercase row takes the update; an exact lowercase row is kept; when both exist, the exact
    // match wins and only one row changes; a legacy key is updated only because it is stored. An
    // empty id, an unstored non-UUID id and an id with a leading space are all refused.
    const Case cases[] = {
        {{}, lower, {upper}},
        {{upper}, lower, {upper}},
        {{lower}, lower, {lower}},
        {{upper, lower}, lower, {upper, lower}},
        {{"legacy-7"}, "legacy-7", {"legacy-7"}},
        {{}, "", {}},
        {{}, "legacy-7", {}},
        {{upper}, " " + upper, {}},
    };
    auto store = open();
    for (const auto& c : cases) {
        // Labels any failure with the stored keys and the incoming id of the case.
        SCOPED_TRACE(testing::PrintToString(c.stored) + " <- \"" + c.id + "\"");
        {
            // Each case resets the table through a separate connection; the store sees the change
            // because it reads the file on each call.
            Database raw(file());
            raw.exec("DELETE FROM addresses;");
            auto insert = raw.prepare("INSERT INTO addresses (uuid, name) VALUES (?, 'Old')");
            for (const auto& key : c.stored) {
                insert.bindText(1, key);
                insert.execute();
                insert.reset();
            }
        }
        PostalContact edited = contact("New");
        edited.id = c.id;
        std::vector<std::string> keys;
        std::vector<std::string> namesAfter;
        const auto read = [&] {
            keys.clear();
            namesAfter.clear();
            Database raw(file());
            // Ordering by uuid is binary, so "0F8F…" sorts before "0f8f…", which matches the
            // expected {upper, lower} order.
            auto select = raw.prepare("SELECT uuid, name FROM addresses ORDER BY uuid");
            while (select.step()) {
                keys.push_back(select.columnText(0));
                namesAfter.push_back(select.columnText(1));
            }
        };
        if (c.keysAfter.empty()) {
            // A refused upsert throws DatabaseError and leaves the stored keys exactly as planted.
            EXPECT_THROW(store->upsert(edited), DatabaseError);
            read();
            EXPECT_EQ(keys, c.stored);
            continue;
        }
        store->upsert(edited);
        read();
        EXPECT_EQ(keys, c.keysAfter);
        // Exactly the row under the contact's key was written.
        const auto written = std::count(namesAfter.begin(), namesAfter.end(), "New");
        EXPECT_EQ(written, 1);
    }
}

TEST_F(LocalAddressStoreTest, Merge_ContactWithoutUsableId_IsAFailureNotAnImport)
{
    auto store = open();
    PostalContact noId = contact("No Id", "2 St");
    noId.id = "";
    PostalContact badId = contact("Bad Id", "3 St");
    badId.id = "7";
    // Failure positions are 1-based: the second and third entries are reported as positions 2 and
    // 3. They count neither as imported nor as skipped, and the entries around them are still
    // saved.
    const auto result = store->merge({contact("A", "1 St"), noId, badId, contact("D", "4 St")});
    EXPECT_EQ(result.imported, 2U);
    EXPECT_EQ(result.skipped, 0U);
    ASSERT_EQ(result.failures.size(), 2U);
    EXPECT_EQ(result.failures[0].position, 2U);
    EXPECT_EQ(result.failures[0].message, "The address has no id, so it was not saved.");
    EXPECT_EQ(result.failures[1].position, 3U);
    EXPECT_THAT(names(store->rows("")), ElementsAre("A", "D"));
}

TEST_F(LocalAddressStoreTest, Merge_SkipsDuplicatesStoredOrInTheBatch_AndCountsOnce)
{
    auto store = open();
    store->upsert(contact("Stored", "1 Main St", "10001"));
    m_mainQueue.runAll();

    PostalContact oneLine = contact("Ann");
    oneLine.street1 = "12 Oak St, Springfield, IL 10001";
    // Duplicates are judged against stored rows and against earlier entries in the same batch.
    // Entries that differ only in letter case count as the same, so two of the four are skipped.
    const std::vector<PostalContact> batch{
        contact("STORED", "1 main st", "10001"), // differs only in case from the stored row
        contact("Bo", "2 Elm St", "20002"),
        contact("bo", "2 ELM ST", "20002"), // same batch, same key
        oneLine,
    };
    const auto first = store->merge(batch);
    EXPECT_EQ(first.imported, 2U);
    EXPECT_EQ(first.skipped, 2U);
    EXPECT_THAT(first.failures, IsEmpty());
    // The whole merge queues a single count update rather than one per imported entry.
    EXPECT_EQ(m_mainQueue.pending(), 1U);
    m_mainQueue.runAll();
    EXPECT_EQ(store->count(), 3U);

    // Merge stores the normalized form, so the one-line street1 is split into street and city.
    const auto normalizedAnn = store->rows("Ann");
    ASSERT_EQ(normalizedAnn.size(), 1U);
    EXPECT_EQ(normalizedAnn[0].street1, "12 Oak St");
    EXPECT_EQ(normalizedAnn[0].city, "Springfield");

    // Running the same batch again skips all four, including Ann, whose raw one-line form still
    // matches her normalized stored row.
    const auto again = store->merge(batch);
    EXPECT_EQ(again.imported, 0U);
    EXPECT_EQ(again.skipped, 4U);

    const auto empty = store->merge({});
    EXPECT_EQ(empty.imported, 0U);
    EXPECT_EQ(empty.skipped, 0U);

    // An incoming entry with a stored id but a new key replaces that row.
    PostalContact replacement = store->rows("Bo")[0];
    replacement.street1 = "3 New Rd";
    EXPECT_EQ(store->merge({replacement}).imported, 1U);
    m_mainQueue.runAll();
    EXPECT_EQ(store->count(), 3U);
}

TEST_F(LocalAddressStoreTest, Writes_DatabaseRefuses_ThrowOrReportWithoutCounting)
{
    auto store = open();
    {
        Database raw(file());
        // Triggers make SQLite refuse one insert by name and every delete, so the store's error
        // paths can be tested.
        raw.exec("CREATE TRIGGER refuse BEFORE INSERT ON addresses WHEN NEW.name = 'Refused' "
                 "BEGIN SELECT RAISE(ABORT, 'disk full'); END;"
                 "CREATE TRIGGER keep BEFORE DELETE ON addresses BEGIN SELECT RAISE(ABORT, 'read only'); END;");
    }
    try {
        store->upsert(contact("Refused"));
        FAIL() << "a failed insert was taken as saved";
    }
    catch (const DatabaseError& error) {
        // The thrown DatabaseError carries SQLite's own message, and no count update is queued for
        // the failed write.
        EXPECT_STREQ(error.what(), "disk full");
    }
    EXPECT_EQ(m_mainQueue.pending(), 0U);

    // Merge does not throw on a refused entry: it records the database message at that entry's
    // position and goes on, importing the other two.
    const auto result = store->merge({contact("A", "1 St"), contact("Refused", "2 St"), contact("C", "3 St")});
    EXPECT_EQ(result.imported, 2U);
    ASSERT_EQ(result.failures.size(), 1U);
    EXPECT_EQ(result.failures[0].position, 2U);
    EXPECT_EQ(result.failures[0].message, "disk full");
    m_mainQueue.runAll();
    EXPECT_EQ(store->count(), 2U);

    // A refused delete throws, and both rows remain.
    EXPECT_THROW(store->remove(store->rows("")[0]), DatabaseError);
    EXPECT_EQ(store->rows("").size(), 2U);
}

TEST_F(LocalAddressStoreTest, Open_FileIsNoDatabase_LogsAndReportsUnusable)
{
    std::filesystem::create_directories(file().parent_path());
    {
        // 2048 bytes of text that SQLite cannot open as a database.
        std::ofstream garbage(file());
        garbage << std::string(2048, 'x');
    }
    auto store = open();
    // An unusable store logs one line naming the path, reads as empty with a count of 0, and
    // throws DatabaseError on writes, including merge.
    EXPECT_FALSE(store->isUsable());
    EXPECT_THAT(m_systemLog.lines(), ElementsAre("Postwick: cannot open address store at " + file().string()));
    EXPECT_THAT(store->rows(""), IsEmpty());
    EXPECT_EQ(store->count(), 0U);
    EXPECT_THROW(store->upsert(contact("x")), DatabaseError);
    EXPECT_THROW((void)store->merge({contact("x")}), DatabaseError);
}

TEST(LocalAddressStoreNormalizeTest, Normalized_OneLineAddresses)
{
    struct Case {
        const char* street1;
        const char* street1After; // nullptr: unchanged
        const char* city;
        const char* state;
        const char* zip;
    };
    // A split happens only for "street, city[,] state zip[, country]", where the state is a full
    // name or a two-letter code. Unknown codes like ZZ pass, but unknown names like Narnia do not.
    // A missing city, state, zip or comma leaves the entry unchanged. A zip must be five digits,
    // optionally followed by a dash and four more.
    const Case cases[] = {
        {"12 Oak St, Springfield, IL 10001", "12 Oak St", "Springfield", "IL", "10001"},
        {"12 Oak St, Springfield, Illinois 10001-1234, USA", "12 Oak St", "Springfield", "IL", "10001-1234"},
        {"12 Oak St, Springfield IL 10001", "12 Oak St", "Springfield", "IL", "10001"},
        {"12 Oak St, Springfield, New York 10001", "12 Oak St", "Springfield", "NY", "10001"},
        {"12 Oak St, Apt 4, Springfield, IL 10001", "12 Oak St, Apt 4", "Springfield", "IL", "10001"},
        {"12 Oak St, Springfield, ZZ 10001", "12 Oak St", "Springfield", "ZZ", "10001"},
        {"12 Oak St, Charlotte, North Carolina. 28202", "12 Oak St", "Charlotte", "NC", "28202"},
        {"1 Main St, Washington, District of Columbia 20001", "1 Main St", "Washington", "DC", "20001"},
        {"1 Marine Dr, Hagatna, Guam 96910", "1 Marine Dr", "Hagatna", "GU", "96910"},
        {"5 Main St, Charlotte Amalie, U.S. Virgin Islands 00802", "5 Main St", "Charlotte Amalie", "VI", "00802"},
        {"12 Oak St, Springfield, il. 10001, united states", "12 Oak St", "Springfield", "IL", "10001"},
        {"12 Oak St, IL 10001", nullptr, "", "", ""},
        {"12 Oak St, Springfield, IL", nullptr, "", "", ""},
        {"12 Oak St, Springfield, Narnia 10001", nullptr, "", "", ""},
        {"12 Oak St, 10001", nullptr, "", "", ""},
        {"12 Oak St Springfield IL 10001", nullptr, "", "", ""},
        {"12 Oak St, USA", nullptr, "", "", ""},
        // The ZIP code's edges: any decimal digits, white space of any kind before it, but a
        // place never spans a line break.
        {"12 Oak St, Springfield IL10001", "12 Oak St", "Springfield", "IL", "10001"},
        {"12 Oak St, Springfield IL\xC2\xA0\t10001-1234", "12 Oak St", "Springfield", "IL", "10001-1234"},
        {"12 Oak St, Springfield IL\n10001", "12 Oak St", "Springfield", "IL", "10001"},
        {"12 Oak St, Springfield IL \xD9\xA1\xD9\xA0\xD9\xA0\xD9\xA0\xD9\xA1", "12 Oak St", "Springfield", "IL",
         "\xD9\xA1\xD9\xA0\xD9\xA0\xD9\xA0\xD9\xA1"},
        {"12 Oak St, Springfield IL 100011234", nullptr, "", "", ""},
        {"12 Oak St, Spring\nfield IL 10001", nullptr, "", "", ""},
        {"12 Oak St, Springfield IL 10001-123", nullptr, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.street1);
        PostalContact before;
        before.street1 = c.street1;
        before.name = "Ann";
        const PostalContact after = LocalAddressStore::normalized(before);
        EXPECT_EQ(after.name, "Ann");
        // When no split happens, street1 is kept verbatim and no city or country is invented.
        if (c.street1After == nullptr) {
            EXPECT_EQ(after.street1, c.street1);
            EXPECT_EQ(after.city, "");
            EXPECT_EQ(after.country, "");
            continue;
        }
        EXPECT_EQ(after.street1, c.street1After);
        EXPECT_EQ(after.city, c.city);
        EXPECT_EQ(after.state, c.state);
        EXPECT_EQ(after.zip, c.zip);
        // Every split sets the country to "US", even when the input names the country another way
        // or not at all.
        EXPECT_EQ(after.country, "US");
    }
}

// Long runs of blanks from an imported file cost linear time (a backtracking pattern took
// seconds on 16 KB, on the main thread during a merge).
TEST(LocalAddressStoreNormalizeTest, Normalized_LongBlankRuns_SplitOrKeptQuickly)
{
    const std::string blanks(100'000, ' ');
    PostalContact noZip;
    // Has no zip, so it must stay unchanged despite the 100,000 blanks.
    noZip.street1 = "12 Oak St, a" + blanks + "b";
    EXPECT_EQ(LocalAddressStore::normalized(noZip).street1, noZip.street1);

    PostalContact spaced;
    // Blank runs count as separators, so the same address split on spaces still yields all four
    // parts.
    spaced.street1 = "12 Oak St, Springfield" + blanks + "IL" + blanks + "10001";
    const PostalContact split = LocalAddressStore::normalized(spaced);
    EXPECT_EQ(split.street1, "12 Oak St");
    EXPECT_EQ(split.city, "Springfield");
    EXPECT_EQ(split.state, "IL");
    EXPECT_EQ(split.zip, "10001");
}

TEST(LocalAddressStoreNormalizeTest, Normalized_FilledCityOrZipOrForeignCountry_Kept)
{
    PostalContact withCity;
    withCity.street1 = "12 Oak St, Springfield, IL 10001";
    withCity.city = "Elsewhere";
    // A filled city, or a filled zip, blocks the split and street1 stays whole.
    EXPECT_EQ(LocalAddressStore::normalized(withCity).street1, withCity.street1);
    PostalContact withZip = withCity;
    withZip.city = "";
    withZip.zip = "99999";
    EXPECT_EQ(LocalAddressStore::normalized(withZip).street1, withZip.street1);

    PostalContact canada;
    canada.street1 = "12 Oak St, Springfield, IL 10001";
    canada.country = "Canada";
    // A foreign country does not block the split, but the existing country is kept rather than
    // overwritten with "US".
    const auto split = LocalAddressStore::normalized(canada);
    EXPECT_EQ(split.city, "Springfield");
    EXPECT_EQ(split.country, "Canada");
}

} // namespace
} // namespace postwick::stores
