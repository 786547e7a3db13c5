#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/label/RatingForm.h"
#include "core/shipping/ShippoMessage.h"
#include "core/shipping/ShippoRate.h"
#include "core/shipping/ShippoRatesRequest.h"

namespace postwick::label {

// The outcome of the checks made before a rate request.
struct RatingCheck {
    std::optional<std::string> message; // the first failed check's error text
    bool openPaperwork = false;         // international USPS first goes through the paperwork sheet

    [[nodiscard]] bool passed() const { return !message && !openPaperwork; }
};

// What the rates panel shows after an answer: the selection and, when needed, an error banner.
struct RatePick {
    std::optional<std::string> selectedRateID;
    std::optional<std::string> banner;
};

struct Rating final {
    [[nodiscard]] static double weightLimit(shipping::Carrier carrier);
    // Size, declared value, paperwork, weight limit, FedEx recipient phone, in this order.
    [[nodiscard]] static RatingCheck check(const RatingForm& form, bool intlConfirmed);
    // The carrier API's signature token for a domestic extra service.
    [[nodiscard]] static std::optional<std::string> signatureConfirmation(shipping::ServiceOption service);
    [[nodiscard]] static shipping::ShippoRatesRequest request(const RatingForm& form);
    // The chosen carrier's rates, cheapest first, equal prices in the carrier's order.
    [[nodiscard]] static std::vector<shipping::ShippoRate> carrierRatesByPrice(std::vector<shipping::ShippoRate> rates,
                                                                               shipping::Carrier carrier);
    // The cheapest rate of the class, else the cheapest with a banner naming the class;
    // with no rates, the carrier's first message or its own text.
    [[nodiscard]] static RatePick pick(const std::vector<shipping::ShippoRate>& sortedRates,
                                       shipping::ServiceClass svcClass, shipping::Carrier carrier,
                                       const std::optional<std::vector<shipping::ShippoMessage>>& messages);
};

} // namespace postwick::label
