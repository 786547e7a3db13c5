/*
 * Makes a new record dated by the given clock, and tells whether a status means a refund was asked
 * for.
 */
#include "core/stores/ShipmentRecord.h"

#include "core/platform/Clock.h"

namespace postwick::stores {

ShipmentRecord ShipmentRecord::newRecord(const platform::Clock& clock)
{
    ShipmentRecord record;
    record.createdAt = clock.now();
    return record;
}

bool ShipmentRecord::refundAsked(std::string_view status)
{
    // A status of REFUND_ERROR gives false.
    return status == statusRefunded || status == statusRefundPending || status == statusRefundRequested;
}

} // namespace postwick::stores
