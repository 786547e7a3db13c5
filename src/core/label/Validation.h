#pragma once

#include <string>

#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoValidatedAddress.h"

namespace postwick::label {

// How a validation answer is read against the recipient as it stands when the answer arrives.
struct Validation final {
    // A present result whose is_valid is true.
    [[nodiscard]] static bool isValid(const shipping::ShippoValidatedAddress& answer);
    // The first message that has a text (used even when empty), else the stock text.
    [[nodiscard]] static std::string invalidStatus(const shipping::ShippoValidatedAddress& answer);
    // The typed address with the carrier's non-empty street1, city, state and zip, and its
    // street2 whenever present (an empty one clears the second line).
    [[nodiscard]] static shipping::ShippoAddress uspsVersion(const shipping::ShippoAddress& typed,
                                                             const shipping::ShippoValidatedAddress& answer);
    // The typed address with only the carrier's non-empty zip.
    [[nodiscard]] static shipping::ShippoAddress keptAsTyped(const shipping::ShippoAddress& typed,
                                                             const shipping::ShippoValidatedAddress& answer);
    // The notice after a valid domestic answer when the form cannot rate yet.
    [[nodiscard]] static std::string incompleteNotice(double totalPounds);
    // The notice for an international recipient when the form cannot rate yet.
    [[nodiscard]] static std::string internationalNotice(double totalPounds);
};

} // namespace postwick::label
