// Time to draw one commercial invoice into a PDF (fonts warm after the first run).
#include <benchmark/benchmark.h>

#include "core/printing/CommercialInvoice.h"
#include "core/text/Dates.h"

namespace {

using postwick::printing::CommercialInvoice;

// Only the street differs between the two benchmarks, so any difference in their times comes from
// how the address is laid out and wrapped.
CommercialInvoice::Data order(std::string street)
{
    CommercialInvoice::Data data;
    data.invoiceNumber = "i1234567";
    data.recipient = postwick::shipping::ShippoAddress{
        "Ada Lovelace", "", std::move(street), "Flat 3", "Toronto", "ON", "M5V 2T6", "CA", "+1 416 555 0199", ""};
    data.shipVia = "USPS Priority Mail International";
    // The date is taken once, when the data is built before the timed loop, so every iteration
    // draws the same invoice.
    data.date = std::chrono::system_clock::now();
    data.itemDescription = "Numismatic Study Item";
    data.hsCode = "71189000";
    data.quantity = "2";
    data.value = 12.5;
    data.extraLine = "Investment Gold Coin. ex-legal tender. 0% Duty, 0% VAT (VAT Notice 702/21A)";
    return data;
}

void drawInvoice(benchmark::State& state, const CommercialInvoice::Data& data)
{
    // The invoice and its letterhead are built outside the loop, so only pdf() is timed.
    const CommercialInvoice invoice(
        CommercialInvoice::Letterhead{"Northvale",
                                      {"1 Mint Street", "Springfield IL 62701", "Tel. 555 0100", "Fax 555 0101",
                                       "E-mail desk@example.test", "Web example.test"}});
    std::size_t bytes = 0;
    for (auto _ : state) {
        const auto pdf = invoice.pdf(data);
        // An empty result from pdf() is recorded as 0 bytes, and the counter keeps the size from
        // the last iteration.
        bytes = pdf ? pdf->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pdf_bytes"] = static_cast<double>(bytes);
}

void BM_CommercialInvoice_ShortAddress(benchmark::State& state)
{
    drawInvoice(state, order("12 Byron Road"));
}
BENCHMARK(BM_CommercialInvoice_ShortAddress)->Unit(benchmark::kMillisecond);

// The address lines are measured word by word when they wrap: a 200-character street.
void BM_CommercialInvoice_LongStreet(benchmark::State& state)
{
    std::string street;
    // Words 1 to 9 add 10 characters each (90), and words 10 onward add 11 each, so after word 19
    // the street is exactly 200 characters, ending in a space.
    for (int n = 1; street.size() < 200; ++n) {
        street += "Longword" + std::to_string(n) + " ";
    }
    drawInvoice(state, order(street));
}
BENCHMARK(BM_CommercialInvoice_LongStreet)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
