/*
 * Prepares a carrier rate request from the New Label form and reads its answer. check() runs the
 * form's gates in a fixed order and stops at the first that fails, and request() maps the form
 * onto the request fields without validating anything itself. The answer's rates are then filtered
 * to the chosen carrier, sorted by price, and matched against the chosen service class to pick a
 * selection and, when needed, a banner.
 */
#include "core/label/Rating.h"

#include <algorithm>

#include "core/label/FormRules.h"
#include "core/label/Weights.h"
#include "core/text/Case.h"
#include "core/text/Numbers.h"

namespace postwick::label {

using shipping::Carrier;
using shipping::ServiceOption;

namespace {

std::string_view carrierName(Carrier carrier)
{
    // Any carrier other than USPS is named FedEx.
    return carrier == Carrier::Usps ? "USPS" : "FedEx";
}

std::string_view trimmedSpacesAndTabs(std::string_view text)
{
    // Only spaces and tabs are trimmed, so a phone made of nothing else counts as empty.
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

double Rating::weightLimit(Carrier carrier)
{
    // Pounds: 70 for USPS and 150 for any other carrier; check() prints the limit as a whole
    // number.
    return carrier == Carrier::Usps ? 70 : 150;
}

RatingCheck Rating::check(const RatingForm& form, bool intlConfirmed)
{
    const bool international = isInternational(form.recipient.country);
    // A template mailpiece carries its own size, so only the other pieces need all three
    // dimensions; the message names the custom box, or generic packaging when there is none.
    if (!usesTemplate(form.mailpiece) && (form.dimLength.empty() || form.dimWidth.empty() || form.dimHeight.empty())) {
        return {"Enter the package size — length, width, and height are required for " +
                    form.customBoxName.value_or("your own packaging") + ".",
                false};
    }
    if (international) {
        const std::optional<double> value = text::parseDouble(form.customs.value);
        // An unparsable, zero, negative or NaN value fails; !(x > 0) also catches NaN, which x <=
        // 0 would let through.
        if (!value || !(*value > 0)) {
            return {"Enter the declared value in the Customs Declaration to rate an international shipment.", false};
        }
        if (form.carrier == Carrier::Usps && !intlConfirmed) {
            // There is no message, but openPaperwork is set, so passed() is false and the
            // paperwork sheet comes first. The weight and phone checks run only on a call with
            // intlConfirmed true.
            return {std::nullopt, true};
        }
    }
    const double pounds = totalPounds(form.weightLb, form.weightOz);
    const double limit = weightLimit(form.carrier);
    // Not-a-number compares false with everything and must not slip through.
    if (!(pounds <= limit)) {
        // A USPS parcel over 70 lb, for example, reads "<weight> is over USPS's 70 lb limit."
        return {weightDisplay(pounds) + " is over " + std::string(carrierName(form.carrier)) + "'s " +
                    std::to_string(static_cast<int>(limit)) + " lb limit.",
                false};
    }
    // Because this runs after the weight check, an overweight FedEx parcel is reported for its
    // weight first.
    if (international && form.carrier == Carrier::Fedex && trimmedSpacesAndTabs(form.recipient.phone).empty()) {
        return {"FedEx international shipments require the recipient's phone number — add it to the To section.",
                false};
    }
    return {};
}

std::optional<std::string> Rating::signatureConfirmation(ServiceOption service)
{
    switch (service) {
    case ServiceOption::Signature:
    case ServiceOption::FedexDirect:
        return "STANDARD";
    case ServiceOption::Certified:
        return "CERTIFIED";
    case ServiceOption::Adult:
        return "ADULT";
    case ServiceOption::FedexIndirect:
        return "INDIRECT";
    case ServiceOption::Tracking:
    case ServiceOption::FedexNone:
        break;
    }
    return std::nullopt;
}

shipping::ShippoRatesRequest Rating::request(const RatingForm& form)
{
    const bool international = isInternational(form.recipient.country);
    const bool fedex = form.carrier == Carrier::Fedex;
    shipping::ShippoRatesRequest request;
    request.from = form.sender;
    request.to = form.recipient;
    // Dimensions go as typed, in inches; weight goes as totalPounds() in pounds, formatted to
    // three decimals.
    request.parcel = {form.dimLength,
                      form.dimWidth,
                      form.dimHeight,
                      "in",
                      text::formatFixed(totalPounds(form.weightLb, form.weightOz), 3),
                      "lb"};
    // A template name is sent only for a builtin piece that has a carrier template; custom boxes
    // rely on the dimensions alone.
    if (const auto piece = form.mailpiece.builtinPiece()) {
        if (const auto parcelTemplate = shipping::shippoTemplate(*piece)) {
            request.parcelTemplate = std::string(*parcelTemplate);
        }
    }
    request.shipDate = form.shipDate;
    // The signature option goes only on domestic requests; international ones carry customs
    // instead.
    if (!international) {
        request.signatureConfirmation = signatureConfirmation(form.service);
    }
    if (!form.insuranceValue.empty()) {
        request.insuranceAmount = form.insuranceValue;
    }
    // A FedEx request always names FedEx as insurance provider, even without an insurance amount,
    // and it carries the residential flag.
    if (fedex) {
        request.insuranceProvider = "FEDEX";
        request.isResidential = form.fedexResidential;
    }
    if (international) {
        request.customs = form.customs;
    }
    return request;
}

std::vector<shipping::ShippoRate> Rating::carrierRatesByPrice(std::vector<shipping::ShippoRate> rates, Carrier carrier)
{
    // A rate is kept when its provider contains the carrier's name in any case; for USPS, a
    // provider named shippo in any case is kept too.
    std::erase_if(rates, [carrier](const shipping::ShippoRate& rate) {
        const std::string upper = text::upper(rate.provider);
        if (carrier == Carrier::Fedex) {
            return upper.find("FEDEX") == std::string::npos;
        }
        return upper.find("USPS") == std::string::npos && text::lower(rate.provider) != "shippo";
    });
    // An unparsable amount sorts as 0, ahead of every priced rate.
    const auto price = [](const shipping::ShippoRate& rate) { return text::parseDouble(rate.amount).value_or(0); };
    // stable_sort keeps the carrier's order among rates of equal price.
    std::stable_sort(rates.begin(), rates.end(),
                     [&](const shipping::ShippoRate& a, const shipping::ShippoRate& b) { return price(a) < price(b); });
    return rates;
}

RatePick Rating::pick(const std::vector<shipping::ShippoRate>& sortedRates, shipping::ServiceClass svcClass,
                      Carrier carrier, const std::optional<std::vector<shipping::ShippoMessage>>& messages)
{
    if (sortedRates.empty()) {
        // The first message that has text wins; messages without text are skipped.
        if (messages) {
            for (const shipping::ShippoMessage& message : *messages) {
                if (message.text) {
                    return {std::nullopt, *message.text};
                }
            }
        }
        return {std::nullopt, carrier == Carrier::Fedex
                                  ? "No FedEx rates returned — is your FedEx account connected in the Shippo dashboard?"
                                  : "No USPS rates returned for this shipment."};
    }
    // Rates are matched by the class's raw token against each service-level token. The list is
    // cheapest first, so the first match is the class's cheapest.
    const std::string_view token = shipping::rawValue(svcClass);
    for (const shipping::ShippoRate& rate : sortedRates) {
        if (rate.servicelevel.token && *rate.servicelevel.token == token) {
            return {rate.objectId, std::nullopt};
        }
    }
    // With no rate of the class, the cheapest overall is selected, and the banner asks the clerk
    // to choose.
    return {sortedRates.front().objectId,
            "No " + std::string(shipping::displayName(svcClass)) + " rate came back — pick from the list."};
}

} // namespace postwick::label
