/*
 * Maps stored refund statuses to a badge text and colour. Pending and requested share one orange
 * badge, and any other status, such as PRINTED, gets none.
 */
#include "core/logs/RefundBadge.h"

namespace postwick::logs {

std::optional<RefundBadge> refundBadge(std::string_view status)
{
    if (status == "REFUND_PENDING" || status == "REFUND_REQUESTED") {
        return RefundBadge{"REFUND PENDING", RefundBadge::Colour::Orange};
    }
    if (status == "REFUNDED") {
        return RefundBadge{"REFUNDED", RefundBadge::Colour::Green};
    }
    if (status == "REFUND_ERROR") {
        return RefundBadge{"REFUND FAILED", RefundBadge::Colour::Red};
    }
    return std::nullopt;
}

} // namespace postwick::logs
