// The local stores at the sizes a busy desk reaches: a mailing log of 100,000 labels of
// about 3 KB each, a 50,000-line Endicia mail log, a 20,000-entry address import, a
// 50,000-entry Endicia address file.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include "MailingLogFixture.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualExecutor.h"
#include "core/stores/Database.h"
#include "core/stores/EndiciaMailLog.h"
#include "core/stores/LocalAddressStore.h"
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

struct Services {
    platform::ManualExecutor mainQueue;
    platform::CapturingSystemLog systemLog;
    platform::FakeClock clock{text::fromUnixSeconds(1'700'000'000)};
};

// The search index of a log written without it (the rows above went in behind the store's
// back): the completion the store starts at open, on its own thread.
void BM_CompleteSearchIndex(benchmark::State& state)
{
    const platform::AppPaths paths(fullLogFolder(), fullLogFolder() / "tmp");
    for (auto _ : state) {
        state.PauseTiming();
        {
            stores::Database db(paths.dataFile("mailing_log.sqlite"));
            db.exec("DELETE FROM shipments_search; UPDATE shipments_search_state SET indexed_through = 0;");
        }
        Services services;
        state.ResumeTiming();
        stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
        log.waitForSearchIndex();
        if (!log.searchIndexComplete()) {
            state.SkipWithError("the index was not completed");
        }
    }
}
BENCHMARK(BM_CompleteSearchIndex)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_OpenAndLoadNewest1000(benchmark::State& state)
{
    const platform::AppPaths paths(fullLogFolder(), fullLogFolder() / "tmp");
    for (auto _ : state) {
        Services services;
        stores::ShipmentLog log(paths, services.mainQueue, services.systemLog, services.clock);
        services.mainQueue.runAll();
        if (log.records().size() != 1000) {
            state.SkipWithError("the log did not load 1000 rows");
        }
    }
}
BENCHMARK(BM_OpenAndLoadNewest1000)->Unit(benchmark::kMillisecond);

void searchBenchmark(benchmark::State& state, const std::string& search)
{
    const platform::AppPaths paths(fullLogFolder(), fullLogFolder() / "tmp");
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

void BM_SearchMatchingMany(benchmark::State& state)
{
    searchBenchmark(state, "Main St");
}
BENCHMARK(BM_SearchMatchingMany)->Unit(benchmark::kMillisecond);

void BM_SearchMatchingNone(benchmark::State& state)
{
    searchBenchmark(state, "no such recipient");
}
BENCHMARK(BM_SearchMatchingNone)->Unit(benchmark::kMillisecond);

// Too short for the index: the plain query reads every row.
void BM_SearchTwoCharactersMatchingNone(benchmark::State& state)
{
    searchBenchmark(state, "qz");
}
BENCHMARK(BM_SearchTwoCharactersMatchingNone)->Unit(benchmark::kMillisecond);

void BM_ImportEndicia50000Lines(benchmark::State& state)
{
    test::TemporaryDirectory scratch;
    const fs::path file = scratch.path() / "maillog.csv";
    {
        std::ofstream out(file, std::ios::binary);
        out << stores::EndiciaMailLog::header() << '\n';
        for (int i = 0; i < kImportLines; ++i) {
            out << stores::EndiciaMailLog::line(labelRecord(i)) << '\n';
        }
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const fs::path root = scratch.path() / ("round" + std::to_string(round++));
        const platform::AppPaths paths(root, root / "tmp");
        auto services = std::make_unique<Services>();
        auto log =
            std::make_unique<stores::ShipmentLog>(paths, services->mainQueue, services->systemLog, services->clock);
        state.ResumeTiming();

        const auto result = log->importEndiciaCSV(file);

        state.PauseTiming();
        if (result.added != kImportLines) {
            state.SkipWithError("not every line was imported");
        }
        log.reset();
        services.reset();
        fs::remove_all(root);
        state.ResumeTiming();
    }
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
