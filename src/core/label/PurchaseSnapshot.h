#pragma once

#include <string>

#include "core/shipping/Carrier.h"
#include "core/shipping/CustomsInfo.h"
#include "core/shipping/ServiceClass.h"
#include "core/shipping/ServiceOption.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoRate.h"

namespace postwick::label {

// What a purchase reads of the New Label form, taken when Buy is pressed: the label's
// metadata, its print road, its record and its invoice all come from here, so an edit or a
// hand-off while the purchase runs cannot mix two parcels.
struct PurchaseSnapshot {
    shipping::ShippoRate rate;
    shipping::ShippoAddress recipient;
    shipping::Carrier carrier = shipping::Carrier::Usps;
    shipping::ServiceClass svcClass = shipping::ServiceClass::Priority;
    shipping::ServiceOption service = shipping::ServiceOption::Signature;
    std::string insuranceValue;
    shipping::CustomsInfo customs;
    std::string weightLb;
    std::string weightOz;
    std::string descriptionText;
    std::string reference;
    bool international = false;
    bool testMode = true; // no key or a test key
};

} // namespace postwick::label
