/*
 * Pure functions that turn form state, rates and settings into the New Label page's titles, hints,
 * enabled flags and customs values, so the widgets only display what they return. They share no
 * state, and each result depends only on its arguments, so they can be called in any order.
 */
#include "core/label/SectionTexts.h"

#include "core/platform/DeploymentConfig.h"
#include "core/text/Dates.h"
#include "core/text/Numbers.h"

namespace postwick::label {

std::string dhlBadge(std::string_view supportContact)
{
    // The badge is "Ask " followed by whatever name the platform derives from the support contact
    // text.
    return "Ask " + platform::supportContactName(supportContact);
}

std::string profileItemTitle(const stores::SenderProfile& profile, const std::optional<std::string>& defaultID)
{
    // The star marks the default profile. An unset defaultID never equals a profile's id, so then
    // no title gets the star.
    return profile.id == defaultID ? profile.name + " ★" : profile.name;
}

std::optional<std::string> profilePickerSelection(const std::vector<stores::SenderProfile>& profiles,
                                                  const std::optional<std::string>& senderID,
                                                  const std::optional<std::string>& defaultID)
{
    // The default is used only when senderID is unset, not when it holds an empty string.
    const std::optional<std::string>& chosen = senderID ? senderID : defaultID;
    for (const stores::SenderProfile& profile : profiles) {
        // The chosen id is returned only if some profile carries it. For example, with senderID
        // "b" and profiles "a" and "c", the result is nothing, even if the default is "a".
        if (profile.id == chosen) {
            return chosen;
        }
    }
    return std::nullopt;
}

std::string validateButtonTitle(bool international)
{
    return international ? "Get Rates" : "Validate";
}

bool saveToAddressBookEnabled(const shipping::ShippoAddress& recipient)
{
    // Saving needs both a name and a first street line. Validating needs only the street, and
    // nothing while busy.
    return !recipient.name.empty() && !recipient.street1.empty();
}

bool validateEnabled(const shipping::ShippoAddress& recipient, bool busy)
{
    return !busy && !recipient.street1.empty();
}

stores::PostalContact contactFromRecipient(const shipping::ShippoAddress& recipient)
{
    stores::PostalContact contact;
    contact.name = recipient.name;
    contact.company = recipient.company;
    contact.street1 = recipient.street1;
    contact.street2 = recipient.street2;
    contact.city = recipient.city;
    contact.state = recipient.state;
    contact.zip = recipient.zip;
    // An empty country becomes "US". Any other country is copied unchanged.
    contact.country = recipient.country.empty() ? "US" : recipient.country;
    // Every contact this makes is marked "saved", whatever the recipient was.
    contact.label = "saved";
    contact.phone = recipient.phone;
    contact.email = recipient.email;
    return contact;
}

std::string insuranceLabel(shipping::Carrier carrier)
{
    return carrier == shipping::Carrier::Fedex ? "Declared Value $" : "Insurance $";
}

DateRange shipDateRange(std::chrono::system_clock::time_point now, std::chrono::system_clock::time_point shipDate)
{
    // If the ship date is before now, the range starts at that day's local midnight so the picker
    // keeps it. For example, a date of yesterday afternoon gives yesterday 00:00 to now plus seven
    // local days. Otherwise the range starts at now.
    return {shipDate < now ? text::startOfLocalDay(shipDate) : now, text::addLocalDays(now, 7)};
}

bool showsIndirectSignatureWarning(shipping::Carrier carrier, shipping::ServiceOption service,
                                   shipping::ServiceClass svcClass)
{
    // The warning shows only for FedEx with indirect signature and a class whose raw value is
    // anything other than home delivery.
    return carrier == shipping::Carrier::Fedex && service == shipping::ServiceOption::FedexIndirect &&
           shipping::rawValue(svcClass) != "fedex_home_delivery";
}

std::string sizeHint(const shipping::PresetBox* preset, const shipping::BoxProfile* box)
{
    // When both a preset and a box are given, the preset's name wins.
    if (preset) {
        return "in (from " + preset->name + ")";
    }
    if (box) {
        return "in (from " + box->name + ")";
    }
    return "in (required)";
}

StatusText scaleStatus(bool connected, std::string_view deviceName, std::string_view display)
{
    // A missing scale is the only case flagged as a warning.
    if (!connected) {
        return {"No scale detected", true};
    }
    return {std::string(deviceName) + ": " + std::string(display), false};
}

std::string rateButtonTitle(shipping::Carrier carrier)
{
    return carrier == shipping::Carrier::Usps ? "Get USPS Rates" : "Get FedEx Rates";
}

std::string ratesHint(bool formComplete)
{
    return formComplete ? "Enter the package details, then get rates."
                        : "Need a sender address, recipient, and weight before rating.";
}

std::string rateServiceName(const shipping::ShippoRate& rate)
{
    // Falls back from the service's name to its token, then to "Unknown".
    return rate.servicelevel.name.value_or(rate.servicelevel.token.value_or("Unknown"));
}

std::optional<std::string> rateTransitLine(const shipping::ShippoRate& rate)
{
    if (!rate.estimatedDays) {
        return std::nullopt;
    }
    // For example, 1 gives "1 day transit" and 3 gives "3 days transit".
    return std::to_string(*rate.estimatedDays) + (*rate.estimatedDays == 1 ? " day" : " days") + " transit";
}

std::string ratePrice(const shipping::ShippoRate& rate)
{
    // The amount is already text and is shown after "$" exactly as the rate gives it.
    return "$" + rate.amount;
}

std::string customsPickerTitle(shipping::CustomsItemType type)
{
    using enum shipping::CustomsItemType;
    switch (type) {
    case Gold:
        return "Numismatic Study Item - HS Code 71189000  (Gold)";
    case Silver:
        return "Numismatic Study Item - HS Code 71181000  (Silver)";
    case Currency:
        return "Numismatic Study Item - HS Code 49070030  (Currency)";
    case ReadingMaterial:
        return "Reading Material HS Code 4901.10.0040";
    case InvestmentGold:
        // InvestmentGold breaks out to the return below, as would any value not listed in the
        // cases.
        break;
    }
    return "Investment Gold Coin. ex-legal tender. 0% Duty, 0% VAT (VAT Notice 702/21A)";
}

std::string customsCaption(shipping::CustomsItemType type)
{
    return "Declared as “" + std::string(shipping::declarationDescription(type)) + " - HS Code " +
           std::string(shipping::tariffNumber(type)) +
           "”, merchandise, return if undeliverable. A commercial invoice prints to the document printer with the "
           "label.";
}

std::string signerPlaceholder(const shipping::ShippoAddress& senderAddress)
{
    return senderAddress.name.empty() ? "Northvale" : senderAddress.name;
}

std::string paperworkExplanation(std::string_view recipientName)
{
    return "Pick what's in this shipment for " + std::string(recipientName) +
           " — this goes on the label's customs form and the commercial invoice, then rates load.";
}

double invoiceValue(std::string_view customsValue)
{
    // Text that does not parse as a number gives 25, so "abc" shows as 25 while "40" gives 40.
    return text::parseDouble(customsValue).value_or(25);
}

std::string subtotalText(std::string_view customsValue)
{
    // The subtotal uses the same fallback, so a value that is not a number shows the $25 figure.
    return "Subtotal: $" + text::formatFixed(invoiceValue(customsValue), 2);
}

} // namespace postwick::label
