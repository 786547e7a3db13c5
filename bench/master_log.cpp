// The master log at its largest: 40 pages of 100 transactions and 40 pages of 100 shipments
// (six rates each), merged into rows; half the labels carry their own metadata, the rest are
// described from the shipment that offered their rate.

#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "core/shipping/MasterLog.h"
#include "core/shipping/ShippoList.h"
#include "core/shipping/ShippoShipmentListed.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/text/Dates.h"

namespace {

using namespace postwick::shipping;
using nlohmann::json;

constexpr int labels = 4000;
constexpr int ratesPerShipment = 6;

struct Account {
    std::vector<std::string> transactionPages;
    std::vector<std::string> shipmentPages;
    // Every label falls inside this window: label i is 5·i minutes before the newest, so the
    // oldest (i = 3999) is 19,995 minutes back, while the window spans 24·14 hours = 20,160
    // minutes.
    std::chrono::system_clock::time_point from;
    std::chrono::system_clock::time_point to;
};

Account account()
{
    const auto newest = *postwick::text::parseIso8601("2026-03-20T18:00:00Z");
    Account a;
    a.to = newest;
    a.from = newest - std::chrono::hours(24 * 14);
    json transactions = json::array();
    json shipments = json::array();
    // Index i produces one transaction and one shipment with the same creation time and suffix n,
    // so transaction i always finds its rate among the rates of shipment i.
    for (int i = 0; i < labels; ++i) {
        const auto created = postwick::text::formatIso8601(newest - std::chrono::minutes(5 * i));
        const std::string n = std::to_string(i);
        json rates = json::array();
        // Each shipment offers six distinct rate ids: amounts run from 8.19 to 13.19, the first
        // three are USPS and the last three FedEx.
        for (int r = 0; r < ratesPerShipment; ++r) {
            rates.push_back({{"object_id", "rate" + n + "x" + std::to_string(r)},
                             {"amount", std::to_string(8 + r) + ".19"},
                             {"currency", "USD"},
                             {"provider", r < 3 ? "USPS" : "FedEx"},
                             {"servicelevel", {{"name", "Priority Mail"}, {"token", "usps_priority"}}},
                             {"estimated_days", 2}});
        }
        shipments.push_back(
            {{"object_id", "ship" + n},
             {"object_created", created},
             {"address_to", {{"name", "Buyer " + n}, {"company", "Acme"}, {"city", "Portland"}, {"state", "OR"}}},
             {"rates", rates}});
        json t = {{"object_id", "tx" + n},
                  {"status", "SUCCESS"},
                  {"object_created", created},
                  {"rate", "rate" + n + "x" + std::to_string(i % ratesPerShipment)},
                  {"tracking_number", "9205590164917337534322"},
                  {"tracking_url_provider", "https://tools.usps.com/go/TrackConfirmAction_input"},
                  {"test", false}};
        // Only even labels get metadata, which gives the half-and-half split between labels read
        // from their own metadata and labels described from their shipment.
        if (i % 2 == 0) {
            t["metadata"] = "PW|BUYER " + n + "|Portland OR|USPS Priority Mail|8.19";
        }
        transactions.push_back(t);
    }
    // There are 4000 / 100 = 40 pages per list; page p takes items p·100 to p·100 + 99, in the
    // same order for both lists.
    for (int page = 0; page < labels / 100; ++page) {
        auto slice = [&](const json& all) {
            json results(json::value_t::array);
            for (int k = 0; k < 100; ++k) {
                results.push_back(all[static_cast<std::size_t>(page * 100 + k)]);
            }
            // Each page names a following page but none a previous one, as the listing's envelope
            // does.
            return json({{"next", "https://api.example.com/x?page=" + std::to_string(page + 2)},
                         {"previous", nullptr},
                         {"results", results}})
                .dump();
        };
        a.transactionPages.push_back(slice(transactions));
        a.shipmentPages.push_back(slice(shipments));
    }
    return a;
}

// Concatenates the results of every page in page order, moving them rather than copying, into one
// vector for the merge.
template <class Item>
std::vector<Item> decodePages(const std::vector<std::string>& pages)
{
    std::vector<Item> items;
    for (const auto& page : pages) {
        auto decoded = ShippoList<Item>::parse(page);
        std::move(decoded.results.begin(), decoded.results.end(), std::back_inserter(items));
    }
    return items;
}

// Rows from the decoded lists: the rate map, the day window, the descriptions and the sort.
void mergeMasterLog(benchmark::State& state)
{
    // Building and decoding happen once, before the timed loop, so only entriesFor is measured
    // here.
    const Account a = account();
    const auto transactions = decodePages<ShippoTransaction>(a.transactionPages);
    const auto shipments = decodePages<ShippoShipmentListed>(a.shipmentPages);
    for (auto _ : state) {
        auto entries = MasterLog::entriesFor(transactions, shipments, a.from, a.to);
        // Passing the data pointer keeps the compiler from dropping the merge as unused work.
        benchmark::DoNotOptimize(entries.data());
    }
    // Throughput is counted in labels: 4000 per iteration.
    state.SetItemsProcessed(state.iterations() * labels);
}
BENCHMARK(mergeMasterLog)->Unit(benchmark::kMillisecond);

// The same with the 80 pages decoded from their JSON text first.
void decodeAndMergeMasterLog(benchmark::State& state)
{
    const Account a = account();
    // Decoding runs inside the loop here, so the gap to mergeMasterLog is the cost of parsing the
    // 80 pages.
    for (auto _ : state) {
        const auto transactions = decodePages<ShippoTransaction>(a.transactionPages);
        const auto shipments = decodePages<ShippoShipmentListed>(a.shipmentPages);
        auto entries = MasterLog::entriesFor(transactions, shipments, a.from, a.to);
        benchmark::DoNotOptimize(entries.data());
    }
    state.SetItemsProcessed(state.iterations() * labels);
}
BENCHMARK(decodeAndMergeMasterLog)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
