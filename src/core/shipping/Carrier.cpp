/*
 * Maps each carrier to its lower-case token and back, and lists the carriers in a fixed order.
 */
#include "core/shipping/Carrier.h"

namespace postwick::shipping {

std::string_view rawValue(Carrier carrier) noexcept
{
    // Only two cases exist, so any carrier other than Usps gives "fedex".
    return carrier == Carrier::Usps ? "usps" : "fedex";
}

std::optional<Carrier> carrierFromRawValue(std::string_view text) noexcept
{
    for (const Carrier carrier : {Carrier::Usps, Carrier::Fedex}) {
        if (rawValue(carrier) == text) {
            return carrier;
        }
    }
    return std::nullopt;
}

const std::vector<Carrier>& allCarriers()
{
    static const std::vector<Carrier> carriers{Carrier::Usps, Carrier::Fedex};
    return carriers;
}

} // namespace postwick::shipping
