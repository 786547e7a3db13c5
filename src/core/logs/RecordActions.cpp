#include "core/logs/RecordActions.h"

#include "core/logs/RefundBadge.h"

namespace postwick::logs {

RecordActions RecordActions::of(const std::optional<stores::ShipmentRecord>& selected)
{
    RecordActions actions;
    // With nothing selected the button stays enabled; pressing it does nothing.
    actions.refund = true;
    if (!selected) {
        return actions;
    }
    const stores::ShipmentRecord& record = *selected;
    actions.reprint = true;
    actions.customsDocs = record.isIntl && (record.hasCustomsPDF || !record.customsDocURL.empty());
    actions.checkStatus = !record.tracking.empty();
    // A refund names the transaction; without one the request could only fail.
    actions.refund = !refundBadge(record.status) && !record.transactionID.empty();
    actions.copyTracking = !record.tracking.empty();
    actions.trackOnline = !record.trackingURL.empty();
    return actions;
}

} // namespace postwick::logs
