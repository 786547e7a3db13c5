/*
 * Turns a transaction status into the text shown for it. Known statuses match in any letter case,
 * because the status is upper-cased before comparing. Any other status goes through
 * text::capitalized.
 */
#include "core/shipping/MasterEntry.h"

#include "core/text/Case.h"

namespace postwick::shipping {

std::string MasterEntry::statusDisplay() const
{
    const std::string upper = text::upper(status);
    if (upper == "SUCCESS") {
        return "Printed";
    }
    if (upper == "REFUNDED") {
        return "Refunded";
    }
    if (upper == "REFUNDPENDING") {
        return "Refund Pending";
    }
    if (upper == "QUEUED" || upper == "WAITING") {
        return "Processing";
    }
    return text::capitalized(status);
}

} // namespace postwick::shipping
