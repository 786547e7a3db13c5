// Rules that run over text from outside (imported address books, company names on every
// rating request): each must stay linear however the text is shaped.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/platform/DeploymentConfig.h"
#include "core/portal/InvoiceScrape.h"
#include "core/shipping/CompanySanitizer.h"
#include "core/stores/LocalAddressStore.h"

namespace {

using postwick::platform::DeploymentConfig;
using postwick::shipping::CompanySanitizer;
using postwick::stores::LocalAddressStore;
using postwick::stores::PostalContact;

constexpr std::size_t kTextBytes = 100'000;

std::string repeated(std::string_view piece, std::size_t bytes)
{
    std::string text;
    while (text.size() < bytes) {
        text += piece;
    }
    return text;
}

void sanitizeRepeated(benchmark::State& state, std::string_view piece)
{
    const auto conversions = DeploymentConfig::defaults().storeNameConversions;
    const std::string company = repeated(piece, kTextBytes);
    for (auto _ : state) {
        benchmark::DoNotOptimize(CompanySanitizer::sanitize(company, conversions));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * company.size()));
}

// A hot word or store name every few bytes: each replacement must not fold the rest again.
void BM_SanitizeCompany100KB(benchmark::State& state)
{
    sanitizeRepeated(state, "Gold northvaleshop coinage ");
}
BENCHMARK(BM_SanitizeCompany100KB)->Unit(benchmark::kMillisecond);

// The same with letters beyond ASCII, which take ICU's case folding.
void BM_SanitizeCompanyNonAscii100KB(benchmark::State& state)
{
    sanitizeRepeated(state, "M\xC3\xBCnzen Gold northvaleshop coinage ");
}
BENCHMARK(BM_SanitizeCompanyNonAscii100KB)->Unit(benchmark::kMillisecond);

// Blanks between a word and the end, where a backtracking split tried every length.
void BM_NormalizeBlankRun100KB(benchmark::State& state)
{
    PostalContact contact;
    contact.street1 = "12 Oak St, a" + std::string(kTextBytes, ' ') + "b";
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocalAddressStore::normalized(contact));
    }
}
BENCHMARK(BM_NormalizeBlankRun100KB)->Unit(benchmark::kMillisecond);

void BM_NormalizeSpacedAddress100KB(benchmark::State& state)
{
    PostalContact contact;
    const std::string blanks(kTextBytes / 2, ' ');
    contact.street1 = "12 Oak St, Springfield" + blanks + "IL" + blanks + "10001";
    for (auto _ : state) {
        benchmark::DoNotOptimize(LocalAddressStore::normalized(contact));
    }
}
BENCHMARK(BM_NormalizeSpacedAddress100KB)->Unit(benchmark::kMillisecond);

// A portal field of blanks with no line break in them, where the line-break rule started a
// match at every blank of the run.
void BM_ScrapeBlankRun(benchmark::State& state)
{
    const std::string json = R"({"fields": {"Name": "Ada", "Phone": "555)" +
                             std::string(static_cast<std::size_t>(state.range(0)), ' ') + R"(0100"}})";
    for (auto _ : state) {
        benchmark::DoNotOptimize(postwick::portal::InvoiceScrape::read("12345", json, {}));
    }
}
BENCHMARK(BM_ScrapeBlankRun)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
