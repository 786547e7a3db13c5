/*
 * Builds the master log from the loaded transaction and shipment lists. of indexes every listed
 * rate id to the shipment that offered it, keeps the transactions created inside the local-day
 * range that are not ERROR, fills each row through describe, and sorts the rows newest first.
 * entriesFor is of with neither list marked cut. describe prefers the transaction's own
 * bar-separated metadata and reports a failed shipment lookup, so that of can mark the log
 * truncated.
 */
#include "core/shipping/MasterLog.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "core/shipping/ShippoShipmentListed.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/text/Case.h"
#include "core/text/Dates.h"
#include "core/text/Numbers.h"

namespace postwick::shipping {

namespace {

// Placeholder for a recipient or service that is not known.
const char* const noValue = "—";

// Splits at every bar and keeps empty pieces: "PW|a||b|1" gives five pieces with the third empty,
// and text without a bar gives one piece. The views point into text, so it must outlive them.
std::vector<std::string_view> splitAtBars(std::string_view text)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (auto bar = text.find('|'); bar != std::string_view::npos; bar = text.find('|', start)) {
        pieces.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    pieces.push_back(text.substr(start));
    return pieces;
}

// An empty or unparseable amount counts as 0 instead of failing the row.
double amountOf(std::string_view text)
{
    return text::parseDouble(text).value_or(0.0);
}

// Recipient, company, place, country, service and amount of one row. False when the row has
// no metadata of ours and its rate's shipment is not in the list.
bool describe(MasterEntry& entry, const ShippoTransaction& transaction,
              const std::unordered_map<std::string_view, const ShippoShipmentListed*>& shipmentByRate)
{
    // Absent metadata is read as empty text, which gives one piece and so falls through to the
    // shipment lookup.
    const auto pieces = splitAtBars(transaction.metadata ? std::string_view(*transaction.metadata) : "");
    // Our layout is "PW|recipient|place|service|amount". A bar inside a value changes the piece
    // count, and then the row is described from the shipment instead. Company and country stay
    // empty on this path.
    if (pieces.size() == 5 && pieces[0] == "PW") {
        entry.recipient = text::upper(pieces[1]);
        entry.place = std::string(pieces[2]);
        entry.service = std::string(pieces[3]);
        entry.amount = amountOf(pieces[4]);
        return true;
    }
    entry.recipient = noValue;
    entry.service = noValue;
    if (!transaction.rate) {
        // Nothing to look up: no longer list would describe it.
        return true;
    }
    // This is the only false result, because only here could a fuller shipment list have changed
    // the row.
    const auto found = shipmentByRate.find(*transaction.rate);
    if (found == shipmentByRate.end()) {
        return false;
    }
    const ShippoShipmentListed& shipment = *found->second;
    // An absent to-address behaves like one with every field absent, so the recipient becomes the
    // placeholder.
    const ShippoShipmentListed::Address address = shipment.addressTo.value_or(ShippoShipmentListed::Address{});
    entry.recipient = text::upper(address.name.value_or(noValue));
    entry.company = address.company.value_or("");
    // City and state are joined by one space, and absent or empty parts are skipped: "Austin" and
    // "TX" give "Austin TX", and state alone gives "TX". This relies on entry.place starting
    // empty.
    for (const auto& part : {address.city, address.state}) {
        if (part && !part->empty()) {
            entry.place += (entry.place.empty() ? "" : " ") + *part;
        }
    }
    entry.country = address.country.value_or("");
    if (!shipment.rates) {
        return true;
    }
    // If the shipment's rates lack the transaction's rate, the service stays at the placeholder
    // and the amount at 0, but the row still counts as described.
    const auto rate = std::find_if(shipment.rates->begin(), shipment.rates->end(),
                                   [&](const ShippoRate& r) { return r.objectId == *transaction.rate; });
    if (rate == shipment.rates->end()) {
        return true;
    }
    const auto& level = rate->servicelevel;
    // The service name falls back to the token, then to "Unknown". For example, provider "USPS"
    // with no name and token "usps_priority" gives "USPS usps_priority".
    entry.service = rate->provider + " " + level.name.value_or(level.token.value_or("Unknown"));
    entry.amount = amountOf(rate->amount);
    return true;
}

} // namespace

std::vector<MasterEntry> MasterLog::entriesFor(const std::vector<ShippoTransaction>& transactions,
                                               const std::vector<ShippoShipmentListed>& shipments,
                                               std::chrono::system_clock::time_point from,
                                               std::chrono::system_clock::time_point to)
{
    return of(transactions, false, shipments, false, from, to).entries;
}

MasterLog MasterLog::of(const std::vector<ShippoTransaction>& transactions, bool transactionsCut,
                        const std::vector<ShippoShipmentListed>& shipments, bool shipmentsCut,
                        std::chrono::system_clock::time_point from, std::chrono::system_clock::time_point to)
{
    // A later shipment replaces an earlier one under the same rate id.
    std::unordered_map<std::string_view, const ShippoShipmentListed*> shipmentByRate;
    // The map holds pointers into shipments and views of their rate ids, so it is valid only while
    // that vector is unchanged.
    for (const auto& shipment : shipments) {
        if (shipment.rates) {
            for (const auto& rate : *shipment.rates) {
                shipmentByRate[rate.objectId] = &shipment;
            }
        }
    }
    // Whole local days: any time of day on from still includes that day. end is the exclusive
    // start of the day after to, so from equal to to covers exactly one day.
    const auto start = text::startOfLocalDay(from);
    const auto end = text::addLocalDays(text::startOfLocalDay(to), 1);

    MasterLog log{.entries = {}, .truncated = transactionsCut};
    auto& entries = log.entries;
    for (const auto& transaction : transactions) {
        // The status is compared exactly, so only upper-case "ERROR" is dropped.
        if (transaction.status == "ERROR" || !transaction.objectCreated) {
            continue;
        }
        const auto created = text::parseIso8601(*transaction.objectCreated);
        // A creation date that does not parse drops the row, just as a missing one does.
        if (!created || *created < start || *created >= end) {
            continue;
        }
        MasterEntry entry;
        entry.id = transaction.objectId;
        entry.date = created;
        // A cut shipment list matters only for a row it left undescribed.
        if (!describe(entry, transaction, shipmentByRate) && shipmentsCut) {
            log.truncated = true;
        }
        entry.tracking = transaction.trackingNumber.value_or("");
        entry.trackingURL = transaction.trackingUrlProvider.value_or("");
        entry.status = transaction.status;
        entry.test = transaction.test.value_or(false);
        entries.push_back(std::move(entry));
    }
    // Every row's date is set above. stable_sort keeps the input order among rows with the same
    // time.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const MasterEntry& a, const MasterEntry& b) { return a.date > b.date; });
    return log;
}

} // namespace postwick::shipping
