// The address book at the size of a large desk's: 20,000 contact cards parsed from one vCard
// file or from a folder of 20,000 files, imported into a book that already holds 20,000
// addresses, and one search keystroke over 20,000 rows.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/contacts/AddressFilter.h"
#include "core/contacts/ContactConversion.h"
#include "core/contacts/VCardFolderSource.h"
#include "core/contacts/VCardParser.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/ManualExecutor.h"
#include "core/platform/MemorySettings.h"
#include "core/stores/LocalAddressStore.h"
#include "support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using namespace postwick;

// The search and fold benchmarks build 10,000 cards, which give 20,000 rows because each card
// carries two addresses.
constexpr int kCards = 20'000;

// A card as a desktop address book exports it: item groups, two addresses, a folded line.
std::string card(int i, const std::string& family)
{
    // The number goes into the name, street, phone and email, so no two cards share an address.
    const std::string n = std::to_string(i);
    // The NOTE line ends in CRLF and the next line starts with a space, so a parser has to unfold
    // the two lines into one value.
    return "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + family + n + ";Pat;;;\r\nFN:Pat " + family + n +
           "\r\nORG:Northvale Coins;\r\nitem1.ADR;type=HOME;type=pref:;;" + n +
           " Oak St\\nApt 2;Springfield;IL;62704;United States\r\nitem1.X-ABADR:us\r\nitem2.ADR;type=WORK:;;" + n +
           " Market Sq;Boston;MA;02109;USA\r\nitem2.X-ABLabel:_$!<Work>!$_\r\nTEL;type=CELL:+1 217 555 " + n +
           "\r\nEMAIL;type=INTERNET:pat" + n +
           "@example.com\r\nNOTE:A long note that an exporter folds over two \r\n"
           " lines of the file.\r\nEND:VCARD\r\n";
}

std::vector<stores::PostalContact> entries(const std::vector<contacts::SourceContact>& cards)
{
    return contacts::toPostalContacts(cards);
}

void BM_ParseOneFile20000Cards(benchmark::State& state)
{
    // The whole file is built before the loop, so only parsing and conversion are timed.
    std::string file;
    for (int i = 0; i < kCards; ++i) {
        file += card(i, "Stone");
    }
    for (auto _ : state) {
        const auto result = entries(contacts::VCardParser::parse(file, "all.vcf"));
        // With two ADR entries per card, a full read gives 40,000 entries.
        if (result.size() != 2 * kCards) {
            state.SkipWithError("not every address was read");
        }
    }
}
BENCHMARK(BM_ParseOneFile20000Cards)->Unit(benchmark::kMillisecond);

void BM_ReadFolderOf20000Files(benchmark::State& state)
{
    test::TemporaryDirectory scratch;
    for (int i = 0; i < kCards; ++i) {
        // The i % 4 spreads the cards over four collection folders of 5,000 files each.
        const fs::path folder = scratch / "contacts" / ("collection" + std::to_string(i % 4));
        fs::create_directories(folder);
        // Binary mode writes the CRLF line ends unchanged.
        std::ofstream(folder / (std::to_string(i) + ".vcf"), std::ios::binary) << card(i, "Stone");
    }
    platform::MemorySettings settings;
    settings.setValue(contacts::VCardFolderSource::folderKey, (scratch / "contacts").string());
    contacts::VCardFolderSource source(settings, scratch / "none");
    for (auto _ : state) {
        std::vector<stores::PostalContact> result;
        source.enumerateContacts(false, [&](const contacts::SourceContact& parsed) {
            for (auto& entry : contacts::toPostalContacts(parsed)) {
                result.push_back(std::move(entry));
            }
            return true;
        });
        if (result.size() != 2 * kCards) {
            state.SkipWithError("not every address was read");
        }
    }
}
BENCHMARK(BM_ReadFolderOf20000Files)->Unit(benchmark::kMillisecond);

void BM_Import20000IntoABookOf20000(benchmark::State& state)
{
    std::string stored;
    std::string incoming;
    // Each side gets 10,000 cards, which is 20,000 entries.
    for (int i = 0; i < kCards / 2; ++i) {
        stored += card(i, "Stone");
        // The Rivers family names differ from the stored Stone ones, so every incoming entry is
        // new and the check below expects all of them to be imported.
        incoming += card(i, "Rivers");
    }
    // Two addresses a card: 20,000 entries each.
    const auto storedEntries = entries(contacts::VCardParser::parse(stored, "stored.vcf"));
    const auto incomingEntries = entries(contacts::VCardParser::parse(incoming, "incoming.vcf"));
    test::TemporaryDirectory scratch;
    int round = 0;
    for (auto _ : state) {
        // Each round uses a fresh folder, so the store starts empty, and building it and the first
        // merge stay outside the timing.
        state.PauseTiming();
        const fs::path root = scratch.path() / ("round" + std::to_string(round++));
        const platform::AppPaths paths(root, root / "tmp");
        platform::ManualExecutor mainQueue;
        platform::CapturingSystemLog systemLog;
        auto store = std::make_unique<stores::LocalAddressStore>(paths, mainQueue, systemLog);
        (void)store->merge(storedEntries);
        state.ResumeTiming();

        // Only this merge, into a book that already holds 20,000 entries, is timed.
        const auto result = store->merge(incomingEntries);

        state.PauseTiming();
        if (result.imported != incomingEntries.size()) {
            state.SkipWithError("not every address was imported");
        }
        // The store is destroyed before its folder is removed, so it no longer holds the files
        // that remove_all deletes.
        store.reset();
        fs::remove_all(root);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import20000IntoABookOf20000)->Unit(benchmark::kMillisecond);

void BM_SearchKeystrokeOver20000Rows(benchmark::State& state)
{
    std::string file;
    for (int i = 0; i < kCards / 2; ++i) {
        file += card(i, "Stone");
    }
    const auto rows = entries(contacts::VCardParser::parse(file, "all.vcf"));
    // The filter is built once outside the loop, so each iteration times only the matching of one
    // query.
    const contacts::AddressFilter filter(rows);
    for (auto _ : state) {
        benchmark::DoNotOptimize(filter.matching("stone12"));
    }
}
BENCHMARK(BM_SearchKeystrokeOver20000Rows)->Unit(benchmark::kMillisecond);

// A new list (a reload) folds every row once.
void BM_FoldRowsFor20000Rows(benchmark::State& state)
{
    std::string file;
    for (int i = 0; i < kCards / 2; ++i) {
        file += card(i, "Stone");
    }
    const auto rows = entries(contacts::VCardParser::parse(file, "all.vcf"));
    for (auto _ : state) {
        // Here the filter is built on every iteration, so its construction is what gets timed, and
        // passing its address to DoNotOptimize keeps that construction from being dropped.
        const contacts::AddressFilter filter(rows);
        benchmark::DoNotOptimize(&filter);
    }
}
BENCHMARK(BM_FoldRowsFor20000Rows)->Unit(benchmark::kMillisecond);

// A soft-broken line of a quoted-printable value as an exporter writes it (65 characters),
// carrying two encoded line breaks; decoded, 54 bytes once each CRLF has become a LF.
constexpr std::string_view kQuotedPrintableLine =
    "12 Oak Street, Springfield=0D=0A12 Oak Street, Springfield=0D=0A=\r\n";
// Each line holds "12 Oak Street, Springfield" (26 bytes) twice, and each =0D=0A decodes to one
// LF: 2 × (26 + 1) = 54, while the soft break "=\r\n" drops out.
constexpr std::size_t kDecodedLine = 54;

std::size_t quotedPrintableLines(std::size_t valueBytes)
{
    // This is a ceiling division: a value exactly one line long needs 1 line, and one byte more
    // needs 2.
    return (valueBytes + kQuotedPrintableLine.size() - 1) / kQuotedPrintableLine.size();
}

// One card whose address is a quoted-printable value of about `valueBytes` encoded bytes.
std::string quotedPrintableCard(const std::string& head, std::size_t valueBytes)
{
    std::string file = "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Stone;Pat\r\n" + head + ":";
    const std::size_t lines = quotedPrintableLines(valueBytes);
    // Reserving first avoids repeated reallocation while appending about 10 MB, and the 32 spare
    // bytes cover the 13-byte closing "\r\nEND:VCARD\r\n".
    file.reserve(file.size() + lines * kQuotedPrintableLine.size() + 32);
    for (std::size_t i = 0; i < lines; ++i) {
        file += kQuotedPrintableLine;
    }
    file += "\r\nEND:VCARD\r\n";
    return file;
}

void parseQuotedPrintableCard(benchmark::State& state, const std::string& file, std::size_t valueBytes)
{
    // A value read whole decodes to 54 bytes per line, so a shorter street means the parser cut
    // the value off.
    const std::size_t streetBytes = quotedPrintableLines(valueBytes) * kDecodedLine;
    for (auto _ : state) {
        const auto cards = contacts::VCardParser::parse(file, "long.vcf");
        if (cards.size() != 1 || cards[0].postalAddresses.size() != 1 ||
            cards[0].postalAddresses[0].street.size() != streetBytes) {
            state.SkipWithError("the value was not read whole");
        }
    }
    // The throughput is counted over the encoded file, not the decoded street.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(file.size()));
}

// One value of 10 MB with an encoded line break every 28 bytes.
void BM_ParseQuotedPrintableValueOf10MB(benchmark::State& state)
{
    // 10 << 20 is 10,485,760 bytes.
    constexpr std::size_t valueBytes = 10U << 20U;
    parseQuotedPrintableCard(state, quotedPrintableCard("ADR;HOME;ENCODING=QUOTED-PRINTABLE", valueBytes), valueBytes);
}
BENCHMARK(BM_ParseQuotedPrintableValueOf10MB)->Unit(benchmark::kMillisecond);

// Half a megabyte of parameters before the encoding, then half a megabyte of soft-broken value.
void BM_ParseSoftBreaksAfterLongParameterList(benchmark::State& state)
{
    // 1 << 19 is 524,288 bytes, and the parameter list grows one ";X-PARAMn=value" at a time until
    // it reaches that length.
    constexpr std::size_t half = 1U << 19U;
    std::string head = "ADR;HOME";
    for (int i = 0; head.size() < half; ++i) {
        head += ";X-PARAM" + std::to_string(i) + "=value";
    }
    // The encoding parameter comes last, so the parser has to get through the whole parameter list
    // before it knows the value is quoted-printable.
    head += ";ENCODING=QUOTED-PRINTABLE";
    parseQuotedPrintableCard(state, quotedPrintableCard(head, half), half);
}
BENCHMARK(BM_ParseSoftBreaksAfterLongParameterList)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
