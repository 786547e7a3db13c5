#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "core/shipping/Carrier.h"
#include "core/shipping/MailpieceSelection.h"
#include "core/shipping/ServiceClass.h"
#include "core/shipping/ServiceOption.h"
#include "core/shipping/ShippoAddress.h"

namespace postwick::label {

// The country text upper-cased exactly, untrimmed: empty, "US", "USA" and "UNITED STATES" are
// domestic, anything else (" US", "U.S.") is abroad.
[[nodiscard]] bool isInternational(std::string_view country);

[[nodiscard]] shipping::ServiceClass defaultServiceClass(shipping::Carrier carrier, bool international);
// The class kept when it is offered for the carrier and destination, else the default.
[[nodiscard]] shipping::ServiceClass classForDestination(shipping::ServiceClass current, shipping::Carrier carrier,
                                                         bool international);
// The packaging and extra service a carrier starts with.
[[nodiscard]] shipping::MailpieceSelection defaultMailpiece(shipping::Carrier carrier);
[[nodiscard]] shipping::ServiceOption defaultServiceOption(shipping::Carrier carrier);

// One of the six USPS flat-rate envelopes and boxes.
[[nodiscard]] bool isFlatRatePiece(const shipping::MailpieceSelection& mailpiece);
// USPS with a flat-rate piece: the class is fixed to Priority Mail.
[[nodiscard]] bool flatRateLocked(shipping::Carrier carrier, const shipping::MailpieceSelection& mailpiece);
// A built-in piece rated by its carrier template, so the size fields do not apply.
[[nodiscard]] bool usesTemplate(const shipping::MailpieceSelection& mailpiece);

// The profile's address (or an empty US address) with an empty e-mail and phone taken from the
// fallbacks; a text of spaces counts as filled.
[[nodiscard]] shipping::ShippoAddress senderAddress(const std::optional<shipping::ShippoAddress>& profileAddress,
                                                    std::string_view fallbackEmail, std::string_view fallbackPhone);

// A sender with a name or street, a recipient name, street1, city and zip, and a weight above 0.
[[nodiscard]] bool formComplete(const std::optional<shipping::ShippoAddress>& senderProfileAddress,
                                const shipping::ShippoAddress& recipient, double totalPounds);

[[nodiscard]] std::string defaultCustomsValue(std::string_view customsValue);

} // namespace postwick::label
