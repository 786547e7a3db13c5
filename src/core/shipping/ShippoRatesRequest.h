#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/shipping/CustomsInfo.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoParcel.h"

namespace postwick::shipping {

// What rating sends: the shipment and the services asked for.
struct ShippoRatesRequest {
    ShippoAddress from; // the chosen return address
    ShippoAddress to;   // the recipient; its company goes out shortened
    ShippoParcel parcel;
    std::optional<std::string> parcelTemplate; // a carrier's own packaging, or nothing for our own box
    std::chrono::system_clock::time_point shipDate;
    std::optional<std::string> signatureConfirmation; // the carrier API's token of a signature service
    std::optional<std::string> insuranceAmount;       // US dollars as typed
    std::optional<std::string> insuranceProvider;
    std::optional<bool> isResidential; // nothing: not stated
    std::optional<CustomsInfo> customs;
};

} // namespace postwick::shipping
