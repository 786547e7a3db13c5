/*
 * Holds stateless rules of the label form. They decide whether the country text is domestic or
 * abroad, and which service class, packaging and extra service each carrier starts with or keeps.
 * They also decide whether a flat-rate piece or a carrier template applies, fill the sender's
 * contact details from fallbacks, and judge whether the form is complete.
 */
#include "core/label/FormRules.h"

#include <algorithm>

#include "core/text/Case.h"

namespace postwick::label {

using shipping::BuiltinMailpiece;
using shipping::Carrier;
using shipping::MailpieceSelection;
using shipping::ServiceClass;

bool isInternational(std::string_view country)
{
    const std::string upper = text::upper(country);
    // An empty country counts as domestic. The comparison is on the exact upper-cased text, so
    // "u.s." becomes "U.S." and is treated as abroad.
    return !upper.empty() && upper != "US" && upper != "USA" && upper != "UNITED STATES";
}

ServiceClass defaultServiceClass(Carrier carrier, bool international)
{
    if (carrier == Carrier::Usps) {
        return international ? ServiceClass::PriorityIntl : ServiceClass::Priority;
    }
    return international ? ServiceClass::FedexIntlPriority : ServiceClass::Fedex2Day;
}

ServiceClass classForDestination(ServiceClass current, Carrier carrier, bool international)
{
    // A class is kept only if the carrier's list for that destination has it. For example,
    // domestic Priority on a USPS parcel going abroad falls back to PriorityIntl.
    const auto& offered = shipping::serviceClassesFor(carrier, international);
    if (std::find(offered.begin(), offered.end(), current) != offered.end()) {
        return current;
    }
    return defaultServiceClass(carrier, international);
}

MailpieceSelection defaultMailpiece(Carrier carrier)
{
    return MailpieceSelection::builtin(carrier == Carrier::Usps ? BuiltinMailpiece::Package
                                                                : BuiltinMailpiece::FedexMediumBox);
}

shipping::ServiceOption defaultServiceOption(Carrier carrier)
{
    return carrier == Carrier::Usps ? shipping::ServiceOption::Signature : shipping::ServiceOption::FedexDirect;
}

bool isFlatRatePiece(const MailpieceSelection& mailpiece)
{
    const std::optional<BuiltinMailpiece> piece = mailpiece.builtinPiece();
    // Relies on enum order: every piece from FlatRateEnvelope to LargeFlatRateBox counts. A preset
    // or custom box has no builtin piece and is never flat-rate.
    return piece && *piece >= BuiltinMailpiece::FlatRateEnvelope && *piece <= BuiltinMailpiece::LargeFlatRateBox;
}

bool flatRateLocked(Carrier carrier, const MailpieceSelection& mailpiece)
{
    return carrier == Carrier::Usps && isFlatRatePiece(mailpiece);
}

bool usesTemplate(const MailpieceSelection& mailpiece)
{
    const std::optional<BuiltinMailpiece> piece = mailpiece.builtinPiece();
    // Only built-in pieces can have a template, so presets and custom boxes never count.
    return piece && shipping::shippoTemplate(*piece).has_value();
}

shipping::ShippoAddress senderAddress(const std::optional<shipping::ShippoAddress>& profileAddress,
                                      std::string_view fallbackEmail, std::string_view fallbackPhone)
{
    // A missing profile gives a default-constructed address. Only an empty email or phone is
    // replaced, so filled profile values win.
    shipping::ShippoAddress address = profileAddress.value_or(shipping::ShippoAddress{});
    if (address.email.empty()) {
        address.email = fallbackEmail;
    }
    if (address.phone.empty()) {
        address.phone = fallbackPhone;
    }
    return address;
}

bool formComplete(const std::optional<shipping::ShippoAddress>& senderProfileAddress,
                  const shipping::ShippoAddress& recipient, double totalPounds)
{
    // The weight must be strictly positive, so 0 lb 0 oz leaves the form incomplete. The
    // recipient's state, country and phone are not checked.
    return senderProfileAddress && !senderProfileAddress->isEmpty() && !recipient.name.empty() &&
           !recipient.street1.empty() && !recipient.city.empty() && !recipient.zip.empty() && totalPounds > 0;
}

std::string defaultCustomsValue(std::string_view customsValue)
{
    // Only empty text becomes "25". Anything else, even spaces or a non-number, passes through as
    // typed.
    return customsValue.empty() ? std::string("25") : std::string(customsValue);
}

} // namespace postwick::label
