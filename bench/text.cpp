// Text rules that run once per row of a list: filtering the address book, dates in
// the log tables, cutting street lines.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/text/Characters.h"
#include "core/text/Dates.h"
#include "core/text/Unicode.h"

namespace {

using namespace postwick::text;

// Every row carries the same text and differs only by its number, so the searches below find the
// same rows each time they run.
std::vector<std::string> names(std::size_t n)
{
    std::vector<std::string> out;
    out.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        out.push_back("M\xC3\xBCller Coins & Bullion " + std::to_string(i) + " GmbH");
    }
    return out;
}

void filterAddressBook(benchmark::State& state)
{
    // The rows are built before the timed loop, so only the search is measured.
    const auto rows = names(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        std::size_t hits = 0;
        for (const auto& row : rows) {
            // If this is a substring match that ignores case, 1000 rows give 11 hits (12 and 120
            // to 129) and 10000 rows give 111.
            hits += localizedContainsIgnoringCase(row, "bullion 12") ? 1 : 0;
        }
        // Keeping hits alive stops the compiler from dropping the loop as dead work.
        benchmark::DoNotOptimize(hits);
    }
    // Items are counted per row, so the reported rate is rows per second.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(filterAddressBook)->Arg(1000)->Arg(10000);

void formatLogDates(benchmark::State& state)
{
    // A fixed start makes each run format the same instants. Stepping 1000 minutes covers about
    // 16.7 hours, so both the day and the am/pm marker change.
    const TimePoint start = fromUnixSeconds(1.7e9);
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) {
            benchmark::DoNotOptimize(formatDate(start + std::chrono::minutes(i), "MM/dd/yy, h:mm a"));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(formatLogDates)->Arg(1000);

void cutStreetLines(benchmark::State& state)
{
    const auto rows = names(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        for (const auto& row : rows) {
            benchmark::DoNotOptimize(characterPrefix(row, 20));
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(cutStreetLines)->Arg(1000);

} // namespace

BENCHMARK_MAIN();
