// The local stores at the sizes a busy desk reaches: a mailing log of 100,000 labels of
// about 3 KB each (and one of 1,000,000), a 50,000-line Endicia mail log, a 20,000-entry
// address import, a 50,000-entry Endicia address file. Beside the mailing log's operations, anchors run the same SQL
// through SQLite's C API alone on the same file: the store should stay close to them.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <plist/plist.h>
#include <sqlite3.h>

#include "MailingLogFixture.h"
#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/stores/Database.h"
#include "core/stores/EndiciaMailLog.h"
#include "core/stores/LocalAddressStore.h"
#include "core/stores/PendingLabelJournal.h"
#include "core/stores/PendingLabelRetry.h"
#include "core/stores/ShipmentLog.h"
#include "core/stores/Statement.h"
#include "core/stores/Transaction.h"
#include "core/text/Dates.h"
#include "core/text/Uuid.h"
#include "support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using namespace postwick;
using bench::fullLogFolder;
using bench::labelRecord;

constexpr int kImportLines = 50'000;
constexpr int kContacts = 20'000;
constexpr int kAddressEntries = 50'000;
constexpr const char* kManyHits = "Main St";
constexpr const char* kNoHit = "no such recipient";
constexpr const char* kTwoCharacters = "qz";

struct Services {
    platform::ManualExecutor mainQueue;
    platform::CapturingSystemLog systemLog;
    platform::FakeClock clock{text::fromUnixSeconds(1'700'000'000)};
};

// The mailing-log benchmarks run on the log of a busy desk and on one ten times its size.
void onBothLogs(benchmark::internal::Benchmark* family)
{
    family->Arg(bench::kLogRows)->Arg(bench::kLargeLogRows)->Unit(benchmark::kMillisecond);
}

platform::AppPaths logPaths(benchmark::State& state)
{
    const fs::path& folder = fullLogFolder(static_cast<int>(state.range(0)));
    return {folder, folder / "tmp"};
}

// The anchors: the same SQL on a connection of SQLite's C API alone, with its defaults.
class RawConnection {
public:
    explicit RawConnection(const fs::path& file, int flags = SQLITE_OPEN_READWRITE)
    {
        if (sqlite3_open_v2(file.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
        sqlite3_busy_timeout(m_db, 60'000);
    }
    ~RawConnection() { sqlite3_close(m_db); }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void exec(const char* sql)
    {
        if (sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
    }
    sqlite3_stmt* prepare(const std::string& sql)
    {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(m_db));
        }
        return statement;
    }

private:
    sqlite3* m_db = nullptr;
};

// The list query's 25 columns, read as the store reads them; the rows stepped through.
constexpr const char* kRawColumns =
    "SELECT id, created_at, carrier, service, postage, recipient, services, tracking, tracking_url, weight, "
    "weight_oz, description, reference, transaction_id, label_url, status, test_mode, zip11, declared_value, "
    "group_code, email, balance, is_intl, customs_doc_url, (customs_pdf IS NOT NULL) AS has_customs FROM shipments";
constexpr const char* kRawLike = "(recipient LIKE ?1 OR tracking LIKE ?1 OR description LIKE ?1 OR reference LIKE ?1)";

std::size_t stepRows(sqlite3_stmt* statement)
{
    std::size_t rows = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int column = 0; column < 25; ++column) {
            const unsigned char* text = sqlite3_column_text(statement, column);
            benchmark::DoNotOptimize(text);
        }
        ++rows;
    }
    sqlite3_finalize(statement);
    return rows;
}

// The index emptied, as in a file written by a release without it.
void emptySearchIndex(const fs::path& file)
{
    RawConnection db(file);
    db.exec("INSERT INTO shipments_search (shipments_search) VALUES ('delete-all');"
            "UPDATE shipments_search_state SET indexed_through = 0;");
}

// The search index of a log written without it: the completion the store starts at open, on
// its own thread, while the store adds a label every 50 ms (a desk buys one every minute or so).
// The longest of those writes is what a purchase could wait.
void BM_CompleteSearchIndex(benchmark::State& state)
{
    const platform::AppPaths paths = logPaths(state);
    double longestWrite = 0;
    int failedWrites = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptySearchIndex(paths.dataFile("mailing_log.sqlite"));
        Services services;
        state.ResumeTiming();
        {
            stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
            std::atomic<bool> done{false};
            std::thread desk([&] {
                for (int i = 0; !done; ++i) {
                    const auto start = std::chrono::steady_clock::now();
                    try {
                        log.insert(labelRecord(i), false);
                    }
                    catch (const DatabaseError&) {
                        // Still locked after the busy time-out: the label would not be recorded.
                        ++failedWrites;
                    }
                    const std::chrono::duration<double, std::milli> waited = std::chrono::steady_clock::now() - start;
                    longestWrite = std::max(longestWrite, waited.count());
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            log.waitForSearchIndex();
            done = true;
            desk.join();
            if (!log.searchIndexComplete()) {
                state.SkipWithError("the index was not completed");
            }
        }
    }
    state.counters["longest_write_ms"] = longestWrite;
    state.counters["failed_writes"] = failedWrites;
}
BENCHMARK(BM_CompleteSearchIndex)->Apply(onBothLogs)->Iterations(1);

// Anchor: the whole index in one INSERT ... SELECT.
void BM_RawIndexWholeLog(benchmark::State& state)
{
    const fs::path file = logPaths(state).dataFile("mailing_log.sqlite");
    for (auto _ : state) {
        state.PauseTiming();
        emptySearchIndex(file);
        RawConnection db(file);
        state.ResumeTiming();
        db.exec("BEGIN IMMEDIATE;"
                "INSERT INTO shipments_search (rowid, recipient, tracking, description, reference) "
                "SELECT id, recipient, tracking, description, reference FROM shipments;"
                "UPDATE shipments_search_state SET indexed_through = (SELECT max(id) FROM shipments);"
                "COMMIT;");
    }
}
BENCHMARK(BM_RawIndexWholeLog)->Apply(onBothLogs)->Iterations(1);

void BM_OpenAndLoadNewest1000(benchmark::State& state)
{
    const platform::AppPaths paths = logPaths(state);
    for (auto _ : state) {
        Services services;
        stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
        services.mainQueue.runAll();
        if (log.records().size() != 1000) {
            state.SkipWithError("the log did not load 1000 rows");
        }
    }
}
BENCHMARK(BM_OpenAndLoadNewest1000)->Apply(onBothLogs);

void searchBenchmark(benchmark::State& state, const std::string& search)
{
    const platform::AppPaths paths = logPaths(state);
    Services services;
    stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
    log.waitForSearchIndex();
    std::size_t found = 0;
    for (auto _ : state) {
        // What the screen runs on a worker: the read-only connection.
        found = log.search(search, stores::ShipmentLog::screenLimit).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(found);
}

// An anchor query on a read-only connection of its own, prepared for each search as the store does.
void rawSearchBenchmark(benchmark::State& state, const std::string& sql, const std::string& search)
{
    RawConnection db(logPaths(state).dataFile("mailing_log.sqlite"), SQLITE_OPEN_READONLY);
    const std::string pattern = "%" + search + "%";
    const std::string match = "\"" + search + "\"";
    std::size_t found = 0;
    for (auto _ : state) {
        sqlite3_stmt* statement = db.prepare(sql);
        sqlite3_bind_text(statement, 1, pattern.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_bind_parameter_count(statement) >= 2) {
            sqlite3_bind_text(statement, 2, match.c_str(), -1, SQLITE_TRANSIENT);
        }
        found = stepRows(statement);
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(found);
}

// The plain LIKE query over the newest rows: what a text most rows contain costs at least.
const std::string kRawPlainSearch =
    std::string(kRawColumns) + " WHERE " + kRawLike + " ORDER BY created_at DESC LIMIT 1000";
// The index query: what a text no row contains costs at least.
const std::string kRawIndexSearch = std::string(kRawColumns) +
                                    " WHERE id IN (SELECT rowid FROM shipments_search WHERE shipments_search MATCH "
                                    "?2) AND " +
                                    kRawLike + " ORDER BY created_at DESC, id ASC LIMIT 1000";

void BM_SearchMatchingMany(benchmark::State& state)
{
    searchBenchmark(state, kManyHits);
}
BENCHMARK(BM_SearchMatchingMany)->Apply(onBothLogs);

void BM_RawPlainLikeMatchingMany(benchmark::State& state)
{
    rawSearchBenchmark(state, kRawPlainSearch, kManyHits);
}
BENCHMARK(BM_RawPlainLikeMatchingMany)->Apply(onBothLogs);

void BM_SearchMatchingNone(benchmark::State& state)
{
    searchBenchmark(state, kNoHit);
}
BENCHMARK(BM_SearchMatchingNone)->Apply(onBothLogs);

void BM_RawIndexQueryMatchingNone(benchmark::State& state)
{
    rawSearchBenchmark(state, kRawIndexSearch, kNoHit);
}
BENCHMARK(BM_RawIndexQueryMatchingNone)->Apply(onBothLogs);

// Too short for the index: the plain query reads every row.
void BM_SearchTwoCharactersMatchingNone(benchmark::State& state)
{
    searchBenchmark(state, kTwoCharacters);
}
BENCHMARK(BM_SearchTwoCharactersMatchingNone)->Apply(onBothLogs);

void BM_RawPlainLikeTwoCharacters(benchmark::State& state)
{
    rawSearchBenchmark(state, kRawPlainSearch, kTwoCharacters);
}
BENCHMARK(BM_RawPlainLikeTwoCharacters)->Apply(onBothLogs);

// The mail-log file of the import benchmarks and the records it holds.
struct ImportFile {
    test::TemporaryDirectory scratch;
    fs::path file = scratch.path() / "maillog.csv";
    std::vector<stores::ShipmentRecord> records;

    ImportFile()
    {
        std::ofstream out(file, std::ios::binary);
        out << stores::EndiciaMailLog::header() << '\n';
        for (int i = 0; i < kImportLines; ++i) {
            const std::string line = stores::EndiciaMailLog::line(labelRecord(i));
            out << line << '\n';
            records.push_back(*stores::EndiciaMailLog::parseLine(line, text::fromUnixSeconds(1'700'000'000)));
        }
    }
};

const ImportFile& importFile()
{
    static const ImportFile file;
    return file;
}

// Each round imports into a new, empty log.
template <typename Import>
void importBenchmark(benchmark::State& state, Import import)
{
    const ImportFile& input = importFile();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path root = input.scratch.path() / ("round" + std::to_string(round++));
        const platform::AppPaths paths(root, root / "tmp");
        auto services = std::make_unique<Services>();
        auto log =
            std::make_unique<stores::ShipmentLog>(paths, services->mainQueue, services->systemLog, services->clock);
        state.ResumeTiming();

        const std::size_t added = import(*log, paths);

        state.PauseTiming();
        if (added != kImportLines) {
            state.SkipWithError("not every line was imported");
        }
        log.reset();
        services.reset();
        fs::remove_all(root);
        state.ResumeTiming();
    }
}

// A row kept while the log was busy, stored by the retry on the main thread: the check that it is
// not logged already (through the transaction id's index) and the insert, on the full log.
void BM_KeptRowRetry(benchmark::State& state)
{
    const platform::AppPaths paths = logPaths(state);
    Services services;
    stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
    // With the search index current, as a desk runs after its first start.
    log.waitForSearchIndex();
    stores::PendingLabelJournal journal(paths);
    double longest = 0;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto record = labelRecord(static_cast<int>(state.range(0)) + round);
        record.transactionID = "kept-" + text::newUuid();
        journal.keep(record);
        ++round;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        journal.storeInto(log, stores::PendingLabelRetry::busyWait, {});
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        longest = std::max(longest, took.count());
    }
    if (!journal.empty()) {
        state.SkipWithError("a kept row was not stored");
    }
    state.counters["longest_ms"] = longest;
}
BENCHMARK(BM_KeptRowRetry)->Apply(onBothLogs)->Iterations(20);

// The first start after an upgrade: the transaction id's index built on a log written without it.
// The time is the open, which the window waits for; built_ms is until the index exists.
void BM_UpgradeTransactionIndex(benchmark::State& state)
{
    const platform::AppPaths paths = logPaths(state);
    {
        // The search index complete, as a desk's log is after its first start: only the
        // transaction id's index is left to build.
        Services services;
        stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
        log.waitForSearchIndex();
    }
    double built = 0;
    for (auto _ : state) {
        state.PauseTiming();
        RawConnection(paths.dataFile("mailing_log.sqlite")).exec("DROP INDEX IF EXISTS idx_shipments_transaction;");
        Services services;
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
        state.PauseTiming();
        log.waitForSearchIndex();
        built = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!log.hasTransactionIndex()) {
            state.SkipWithError("the index was not built");
        }
        state.ResumeTiming();
    }
    state.counters["built_ms"] = built;
}
BENCHMARK(BM_UpgradeTransactionIndex)->Apply(onBothLogs)->Iterations(1);

// An import on a worker beside the search index's completion (a log written without the index):
// the main thread's writes meanwhile (a purchase's or the kept-label retry's, every 50 ms, each
// waiting 100 ms for the import's lock at most) stand the window still as long as they take.
void BM_MainThreadWriteBesideImportAndCompletion(benchmark::State& state)
{
    const platform::AppPaths paths = logPaths(state);
    double longest = 0;
    int stored = 0;
    int kept = 0;
    for (auto _ : state) {
        state.PauseTiming();
        emptySearchIndex(paths.dataFile("mailing_log.sqlite"));
        Services services;
        state.ResumeTiming();
        stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
        std::atomic<bool> done{false};
        std::thread import([&] {
            (void)log.storeEndiciaCSV(importFile().file);
            done = true;
        });
        for (int i = 0; !done; ++i) {
            auto record = labelRecord(i);
            record.transactionID = "bought-" + text::newUuid();
            const auto start = std::chrono::steady_clock::now();
            try {
                (void)log.insertUnlessLogged(record, stores::PendingLabelRetry::busyWait);
                ++stored;
            }
            catch (const DatabaseError&) {
                // The row would be kept for the retry.
                ++kept;
            }
            const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        import.join();
    }
    state.counters["longest_write_ms"] = longest;
    state.counters["stored"] = stored;
    state.counters["kept"] = kept;
}
BENCHMARK(BM_MainThreadWriteBesideImportAndCompletion)->Apply(onBothLogs)->Iterations(1);

void BM_ImportEndicia50000Lines(benchmark::State& state)
{
    importBenchmark(state, [](stores::ShipmentLog& log, const platform::AppPaths&) {
        return log.importEndiciaCSV(importFile().file).added;
    });
}
BENCHMARK(BM_ImportEndicia50000Lines)->Unit(benchmark::kMillisecond);

// Reading a binary address file: each entry is reached once, not by walking the list from
// its start.
void BM_ReadEndiciaAddresses50000(benchmark::State& state)
{
    plist_t root = plist_new_array();
    for (int i = 0; i < kAddressEntries; ++i) {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "SFAddressNameKey", plist_new_string(("Contact " + std::to_string(i)).c_str()));
        plist_dict_set_item(entry, "SFAddressSuiteAptKey", plist_new_string((std::to_string(i) + " Oak St").c_str()));
        plist_dict_set_item(entry, "SFAddressCityKey", plist_new_string("Springfield"));
        plist_dict_set_item(entry, "SFAddressZIP5Key", plist_new_string("62701"));
        plist_array_append_item(root, entry);
    }
    char* bytes = nullptr;
    std::uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    plist_free(root);
    test::TemporaryDirectory scratch;
    const fs::path file = scratch.path() / "importedAddresses.plist";
    std::ofstream(file, std::ios::binary).write(bytes, length);
    plist_to_bin_free(bytes);
    for (auto _ : state) {
        const auto contacts = stores::LocalAddressStore::importEndicia(file);
        if (contacts.size() != kAddressEntries) {
            state.SkipWithError("not every entry was read");
        }
    }
}
BENCHMARK(BM_ReadEndiciaAddresses50000)->Unit(benchmark::kMillisecond);

// Anchor: the same rows, already parsed, as 50,000 INSERTs of one prepared statement in one
// transaction on a second connection, and the index brought up to date as the import does.
void BM_RawInsert50000Rows(benchmark::State& state)
{
    importBenchmark(state, [](stores::ShipmentLog&, const platform::AppPaths& paths) {
        RawConnection db(paths.dataFile("mailing_log.sqlite"));
        db.exec("BEGIN IMMEDIATE;");
        sqlite3_stmt* insert = db.prepare(
            "INSERT INTO shipments (created_at, carrier, service, postage, recipient, services, tracking, "
            "tracking_url, weight, weight_oz, description, reference, transaction_id, label_url, status, "
            "test_mode, zip11, declared_value, group_code, email, balance, zpl, is_intl, customs_doc_url, "
            "customs_pdf) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
        std::size_t added = 0;
        using Record = stores::ShipmentRecord;
        // The text parameters of the store's own INSERT, by position.
        const std::array<std::pair<int, std::string Record::*>, 18> texts{{
            {2, &Record::carrier},
            {3, &Record::service},
            {5, &Record::recipient},
            {6, &Record::services},
            {7, &Record::tracking},
            {8, &Record::trackingURL},
            {9, &Record::weight},
            {11, &Record::descriptionText},
            {12, &Record::reference},
            {13, &Record::transactionID},
            {14, &Record::labelURL},
            {15, &Record::status},
            {17, &Record::zip11},
            {18, &Record::declaredValue},
            {19, &Record::groupCode},
            {20, &Record::email},
            {21, &Record::balance},
            {24, &Record::customsDocURL},
        }};
        for (const Record& record : importFile().records) {
            sqlite3_reset(insert);
            sqlite3_bind_double(insert, 1, text::toUnixSeconds(record.createdAt));
            sqlite3_bind_double(insert, 4, record.postage);
            sqlite3_bind_double(insert, 10, record.weightOz);
            sqlite3_bind_int64(insert, 16, record.testMode ? 1 : 0);
            sqlite3_bind_int64(insert, 23, record.isIntl ? 1 : 0);
            // No label and no customs document, as the import stores.
            sqlite3_bind_null(insert, 22);
            sqlite3_bind_null(insert, 25);
            for (const auto& [index, field] : texts) {
                const std::string& value = record.*field;
                sqlite3_bind_text(insert, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
            }
            if (sqlite3_step(insert) == SQLITE_DONE) {
                ++added;
            }
        }
        sqlite3_finalize(insert);
        db.exec("INSERT INTO shipments_search (rowid, recipient, tracking, description, reference) "
                "SELECT id, recipient, tracking, description, reference FROM shipments "
                "WHERE id > (SELECT indexed_through FROM shipments_search_state);"
                "UPDATE shipments_search_state SET indexed_through = (SELECT coalesce(max(id), 0) FROM shipments);"
                "COMMIT;");
        return added;
    });
}
BENCHMARK(BM_RawInsert50000Rows)->Unit(benchmark::kMillisecond);

void BM_MergeContacts20000(benchmark::State& state)
{
    std::vector<stores::PostalContact> contacts;
    contacts.reserve(kContacts);
    for (int i = 0; i < kContacts; ++i) {
        stores::PostalContact contact;
        contact.id = text::newUuid();
        contact.name = "Contact " + std::to_string(i);
        contact.label = "endicia";
        if (i % 2 == 0) {
            contact.street1 = std::to_string(i) + " Oak St, Springfield, Illinois 62701";
        }
        else {
            contact.street1 = std::to_string(i) + " Elm St";
            contact.city = "Chicago";
            contact.state = "IL";
            contact.zip = "60601";
        }
        contacts.push_back(std::move(contact));
    }
    test::TemporaryDirectory scratch;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path root = scratch.path() / ("round" + std::to_string(round++));
        const platform::AppPaths paths(root, root / "tmp");
        auto services = std::make_unique<Services>();
        auto store = std::make_unique<stores::LocalAddressStore>(paths, services->mainQueue, services->systemLog);
        services->mainQueue.runAll();
        state.ResumeTiming();

        const auto result = store->merge(contacts);
        services->mainQueue.runAll();

        state.PauseTiming();
        if (result.imported != kContacts || store->count() != kContacts) {
            state.SkipWithError("not every contact was imported");
        }
        store.reset();
        services.reset();
        fs::remove_all(root);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_MergeContacts20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
