#pragma once

#include <chrono>
#include <vector>

#include "core/shipping/MasterEntry.h"

namespace postwick::shipping {

struct ShippoTransaction;
struct ShippoShipmentListed;

// The account's labels for a range of days, newest first.
struct MasterLog {
    std::vector<MasterEntry> entries;
    // A list was cut by the page limit: older labels of the range may be missing (the
    // transaction list), or a row lacks the recipient and service that only the cut shipment
    // list could give. Labels bought here describe themselves, so a cut shipment list alone
    // is not reported.
    bool truncated = false;

    // The log of the loaded lists: the rows as entriesFor gives them, truncated when the
    // transaction list was cut, or when the shipment list was cut and a row without our
    // metadata found no shipment for its rate.
    [[nodiscard]] static MasterLog of(const std::vector<ShippoTransaction>& transactions, bool transactionsCut,
                                      const std::vector<ShippoShipmentListed>& shipments, bool shipmentsCut,
                                      std::chrono::system_clock::time_point from,
                                      std::chrono::system_clock::time_point to);

    // The rows of the transactions created from the start of from's local day up to the start
    // of the day after to's; ERROR and undated transactions are left out. A row is described
    // by the transaction's own label metadata when well-formed, else by the listed shipment
    // that offered its rate.
    [[nodiscard]] static std::vector<MasterEntry> entriesFor(const std::vector<ShippoTransaction>& transactions,
                                                             const std::vector<ShippoShipmentListed>& shipments,
                                                             std::chrono::system_clock::time_point from,
                                                             std::chrono::system_clock::time_point to);
};

} // namespace postwick::shipping
