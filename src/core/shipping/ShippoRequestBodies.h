#pragma once

#include <optional>
#include <span>
#include <string>

#include <nlohmann/json.hpp>

#include "core/platform/DeploymentConfig.h"

namespace postwick::shipping {

struct CustomsInfo;
struct ShippoAddress;
struct ShippoParcel;
struct ShippoRatesRequest;

// The JSON objects the carrier's requests carry, built from the system's own records.
struct ShippoRequestBodies {
    // The ten address keys: streets cleaned and fitted to two 50-character lines, the name cut
    // to 50 characters, the country as a two-letter code ("US" when empty).
    [[nodiscard]] static nlohmann::json addressDict(const ShippoAddress& address);
    // Weight and unit, then the template, or else all three dimensions when none is empty.
    [[nodiscard]] static nlohmann::json parcelDict(const ShippoParcel& parcel,
                                                   const std::optional<std::string>& parcelTemplate);
    // Signature and insurance (only for an amount above 0); empty when neither applies.
    [[nodiscard]] static nlohmann::json extraDict(const std::optional<std::string>& signatureConfirmation,
                                                  const std::optional<std::string>& insuranceAmount,
                                                  const std::optional<std::string>& insuranceProvider);
    // One line item for the whole parcel, in a declaration certified by the signer.
    [[nodiscard]] static nlohmann::json customsDict(const CustomsInfo& customs, const ShippoAddress& from,
                                                    const ShippoParcel& parcel);
    // The shipment that rating sends; the recipient's company is shortened with the store names.
    [[nodiscard]] static nlohmann::json ratesBody(const ShippoRatesRequest& request,
                                                  std::span<const platform::StoreNameConversion> storeNames);
};

} // namespace postwick::shipping
