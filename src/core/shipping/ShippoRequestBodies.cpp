/*
 * Turns the system's address, parcel, insurance and customs records into the JSON the carrier's
 * rating request carries. ratesBody is the entry point. It shortens the recipient's company with
 * the store names, builds both addresses with addressDict, and wraps the single parcel in a
 * one-element array. It adds extra only when it holds something, and a customs declaration only
 * when one is given. All the helpers are static and keep no state, so they can be called alone.
 */
#include "core/shipping/ShippoRequestBodies.h"

#include <charconv>

#include "core/shipping/CompanySanitizer.h"
#include "core/shipping/CountryCode.h"
#include "core/shipping/CustomsInfo.h"
#include "core/shipping/CustomsItemType.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoParcel.h"
#include "core/shipping/ShippoRatesRequest.h"
#include "core/text/Characters.h"
#include "core/text/Dates.h"
#include "core/text/Numbers.h"
#include "core/text/Regex.h"

namespace postwick::shipping {

namespace {

// The limit is counted in characters through characterPrefix, not in bytes.
constexpr std::size_t nameCharacters = 50;

// "#Box 12" → "Box 12": a number sign before the word box and a digit confuses the carrier.
std::string cleanStreet(const std::string& street)
{
    // Case-insensitive: it removes a number sign and any spaces before "box" followed by spaces
    // and a digit, keeping the captured word. So "# BOX 7" becomes "BOX 7", while "#Box A" is left
    // alone. Being static, it is compiled once.
    static const text::Regex numberSignBeforeBox(R"((?i)#\s*(box\s+)(?=\d))");
    return numberSignBeforeBox.replaceAll(street, "$1");
}

// An optional sign and digits only, in range; 1 otherwise.
std::int64_t quantityOf(const std::string& text)
{
    std::string_view digits = text;
    // The sign is set aside so that the digit check covers everything after it.
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        digits.remove_prefix(1);
    }
    // For example, "", "-", "2.5" and "abc" all give 1.
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string_view::npos) {
        return 1;
    }
    // text cannot be empty here, because a non-empty digits view implies it.
    const bool negative = text.front() == '-';
    // A leading '+' is dropped, so only '-' reaches from_chars: "+12" parses as 12 and "-4" as -4.
    const std::string signedDigits = (negative ? "-" : "") + std::string(digits);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(signedDigits.data(), signedDigits.data() + signedDigits.size(), value);
    // A value too large for 64 bits, such as twenty nines, reports out of range and gives 1.
    return error == std::errc{} && end == signedDigits.data() + signedDigits.size() ? value : 1;
}

} // namespace

nlohmann::json ShippoRequestBodies::addressDict(const ShippoAddress& address)
{
    // The streets are cleaned before splitting, so the split sees the text without the number
    // sign.
    const auto [street1, street2] =
        ShippoAddress::splitStreet(cleanStreet(address.street1), cleanStreet(address.street2));
    // All ten keys are sent even when empty. An empty country becomes "US" before it is turned
    // into a two-letter code.
    return {
        {"name", text::characterPrefix(address.name, nameCharacters)},
        {"company", address.company},
        {"street1", street1},
        {"street2", street2},
        {"city", address.city},
        {"state", address.state},
        {"zip", address.zip},
        {"country", CountryCode::alpha2(address.country.empty() ? "US" : address.country)},
        {"phone", address.phone},
        {"email", address.email},
    };
}

nlohmann::json ShippoRequestBodies::parcelDict(const ShippoParcel& parcel,
                                               const std::optional<std::string>& parcelTemplate)
{
    // Weight and unit are always present, whatever else the parcel carries.
    nlohmann::json object = {{"weight", parcel.weight}, {"mass_unit", parcel.massUnit}};
    // A non-empty template wins over typed dimensions; an empty template string counts as none.
    if (parcelTemplate && !parcelTemplate->empty()) {
        object["template"] = *parcelTemplate;
    }
    else if (!parcel.length.empty() && !parcel.width.empty() && !parcel.height.empty()) {
        // Dimensions go only when all three are typed. If one is missing, all are dropped and the
        // parcel goes with its weight alone.
        object["length"] = parcel.length;
        object["width"] = parcel.width;
        object["height"] = parcel.height;
        object["distance_unit"] = parcel.distanceUnit;
    }
    return object;
}

nlohmann::json ShippoRequestBodies::extraDict(const std::optional<std::string>& signatureConfirmation,
                                              const std::optional<std::string>& insuranceAmount,
                                              const std::optional<std::string>& insuranceProvider)
{
    // It starts as an empty object, so ratesBody can tell from empty() whether anything was added.
    nlohmann::json extra = nlohmann::json::object();
    if (signatureConfirmation && !signatureConfirmation->empty()) {
        extra["signature_confirmation"] = *signatureConfirmation;
    }
    if (insuranceAmount && !insuranceAmount->empty()) {
        // The amount must parse and be above 0, so "0", "-5" and "abc" add no insurance. The typed
        // text is sent, not the parsed number, so "25.50" stays "25.50".
        if (const auto amount = text::parseDouble(*insuranceAmount); amount && *amount > 0) {
            nlohmann::json insurance = {{"amount", *insuranceAmount}, {"currency", "USD"}};
            // The provider is sent whenever it is present, even as an empty string.
            if (insuranceProvider) {
                insurance["provider"] = *insuranceProvider;
            }
            extra["insurance"] = insurance;
        }
    }
    return extra;
}

nlohmann::json ShippoRequestBodies::customsDict(const CustomsInfo& customs, const ShippoAddress& from,
                                                const ShippoParcel& parcel)
{
    // The same description serves as the line item's description and as the declaration's contents
    // explanation.
    const std::string description(declarationDescription(customs.itemType));
    // The single item carries the whole parcel's weight, and its quantity is sent as an integer
    // from quantityOf.
    const nlohmann::json item = {
        {"description", description},    {"quantity", quantityOf(customs.quantity)},
        {"net_weight", parcel.weight},   {"mass_unit", parcel.massUnit},
        {"value_amount", customs.value}, {"value_currency", "USD"},
        {"origin_country", "US"},        {"tariff_number", std::string(tariffNumber(customs.itemType))},
    };
    std::string signer = customs.signer;
    // The signer falls back first to the sender's name, then to a fixed name.
    if (signer.empty()) {
        signer = from.name.empty() ? "Northvale" : from.name;
    }
    return {
        {"certify", true},
        {"certify_signer", signer},
        {"contents_type", "MERCHANDISE"},
        {"contents_explanation", description},
        {"non_delivery_option", "RETURN"},
        {"eel_pfc", "NOEEI_30_37_a"},
        {"incoterm", "DDU"},
        {"items", nlohmann::json::array({item})},
    };
}

nlohmann::json ShippoRequestBodies::ratesBody(const ShippoRatesRequest& request,
                                              std::span<const platform::StoreNameConversion> storeNames)
{
    // The recipient is copied, so the request itself keeps the company as typed.
    ShippoAddress recipient = request.to;
    recipient.company = CompanySanitizer::sanitize(recipient.company, storeNames);
    nlohmann::json to = addressDict(recipient);
    // The flag is added only when stated, and a stated false is sent as false.
    if (request.isResidential) {
        to["is_residential"] = *request.isResidential;
    }
    nlohmann::json body = {
        {"address_from", addressDict(request.from)},
        {"address_to", to},
        {"parcels", nlohmann::json::array({parcelDict(request.parcel, request.parcelTemplate)})},
        {"shipment_date", text::formatIso8601(request.shipDate)},
        {"async", false},
    };
    // A call that asks for neither signature nor insurance sends no extra key at all.
    if (auto extra = extraDict(request.signatureConfirmation, request.insuranceAmount, request.insuranceProvider);
        !extra.empty()) {
        body["extra"] = extra;
    }
    // The declaration uses the sender's address and the same parcel as the shipment.
    if (request.customs) {
        body["customs_declaration"] = customsDict(*request.customs, request.from, request.parcel);
    }
    return body;
}

} // namespace postwick::shipping
