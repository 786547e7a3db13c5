#pragma once

#include <optional>

#include "core/stores/ShipmentRecord.h"

namespace postwick::logs {

// Which per-record commands of the mailing log apply to the selected record (none selected:
// only Refund, which then does nothing, and Import).
struct RecordActions {
    bool reprint = false;
    bool customsDocs = false;
    bool checkStatus = false;
    bool refund = false;
    bool copyTracking = false;
    bool trackOnline = false;

    [[nodiscard]] static RecordActions of(const std::optional<stores::ShipmentRecord>& selected);

    friend bool operator==(const RecordActions&, const RecordActions&) = default;
};

} // namespace postwick::logs
