#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "core/shipping/Carrier.h"
#include "core/shipping/CustomsInfo.h"
#include "core/shipping/MailpieceSelection.h"
#include "core/shipping/ServiceClass.h"
#include "core/shipping/ServiceOption.h"
#include "core/shipping/ShippoAddress.h"

namespace postwick::label {

// What rating reads of the New Label form, taken at one moment.
struct RatingForm {
    shipping::Carrier carrier = shipping::Carrier::Usps;
    shipping::MailpieceSelection mailpiece = shipping::MailpieceSelection::builtin(shipping::BuiltinMailpiece::Package);
    shipping::ServiceClass svcClass = shipping::ServiceClass::Priority;
    shipping::ServiceOption service = shipping::ServiceOption::Signature;
    std::string weightLb;
    std::string weightOz;
    std::string dimLength;
    std::string dimWidth;
    std::string dimHeight;
    std::string insuranceValue;
    std::chrono::system_clock::time_point shipDate;
    bool fedexResidential = true;
    shipping::CustomsInfo customs;
    shipping::ShippoAddress sender; // the sender address after its fallbacks
    shipping::ShippoAddress recipient;
    std::optional<std::string> customBoxName; // the chosen custom box, when it exists
};

} // namespace postwick::label
