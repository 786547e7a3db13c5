// The carrier-API stand-in's endpoints and the objects it answers with.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <set>

#include "CarrierApi.h"

namespace postwick::sandbox {

namespace {

using nlohmann::json;

// Written as object_owner on the addresses, shipments, rates, transactions, refunds, manifests and
// default carrier accounts built below, so every stored object reports the same owner.
const char* const owner = "desk@example.com";
// Shared wording for a missing field: the 400 answers put it in a one-element array under the
// field's name, either through fieldError or in the combined error objects built by createShipment
// and createManifest.
const char* const required = "This field is required.";

// Casting each char to unsigned char keeps bytes above 127 within the range toupper accepts; the
// text is taken by value, so the caller's string is left alone.
std::string upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::toupper(c); });
    return text;
}

// Amounts always carry exactly two decimals, e.g. 10.389 becomes "10.39"; ratesFor later reads
// these strings back through number() to compare rates.
std::string money(double amount)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.2f", amount);
    return buffer;
}

// Normalises a parcel dimension or weight: anything but a JSON string (a null or a JSON number)
// gives "", a string that does not start with a number comes back unchanged, and anything else is
// reprinted with four decimals, e.g. "10" gives "10.0000" and "2.5in" gives "2.5000", because
// strtod stops at the first character it cannot use.
std::string fourDecimals(const json& value)
{
    if (!value.is_string()) {
        return "";
    }
    char* end = nullptr;
    const std::string text = value.get<std::string>();
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) {
        return text;
    }
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.4f", number);
    return buffer;
}

// Reads a numeric string as a double; a non-string gives 0, and so does a string with no leading
// number, since strtod returns 0 when it parses nothing.
double number(const json& value)
{
    if (!value.is_string()) {
        return 0;
    }
    return std::strtod(value.get<std::string>().c_str(), nullptr);
}

// "2026-03-05T17:04:09Z" and the like; nothing for anything else.
std::optional<std::time_t> parseTime(const std::string& text)
{
    std::tm tm{};
    int consumed = 0;
    // All six fields must be read and at least 19 characters consumed, so a text written with a
    // one-digit month or day is refused even though sscanf accepts it; anything after the seconds
    // (fraction, zone letter or offset) is ignored.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour,
                    &tm.tm_min, &tm.tm_sec, &consumed) != 6 ||
        consumed < 19) {
        return std::nullopt;
    }
    // struct tm counts years from 1900 and months from 0, while the text gives the calendar year
    // and a month from 1 to 12.
    tm.tm_year -= 1900;
    tm.tm_mon -= 1;
    // timegm treats the fields as UTC, so the result does not depend on the machine's time zone;
    // an offset written after the seconds has no effect.
    return timegm(&tm);
}

// Backslash-escapes the three characters that end or escape a PDF literal string, so a line
// containing "(" cannot close the string early.
std::string pdfEscape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out;
}

// A small, well-formed one-page PDF (4 x 6 in) showing the given lines.
std::string pdfDocument(const std::vector<std::string>& lines)
{
    // Opens a text object in font F1 at size 14, starting at x 24, y 400, with an 18-unit leading;
    // the ' operator after each string moves to the next line first, so the given lines stack
    // downward 18 units apart.
    std::string content = "BT /F1 14 Tf 24 400 Td 18 TL\n";
    for (const auto& line : lines) {
        content += "(" + pdfEscape(line) + ") '\n";
    }
    content += "ET\n";
    // The objects are numbered 1 to 5 in this order when written, and the references inside them
    // ("2 0 R", "4 0 R", "5 0 R") rely on that order; the MediaBox of 288 by 432 points is 4 by 6
    // inches at 72 points to the inch.
    const std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 288 432] /Contents 4 0 R "
        "/Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    std::string pdf = "%PDF-1.4\n";
    // Each entry records the byte offset at which "n 0 obj" starts, which the cross-reference
    // table must give exactly for readers to locate the objects.
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The table covers object 0, the required free entry, plus one entry per object, so it
    // declares 6 entries for the 5 objects.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (auto offset : offsets) {
        char entry[24];
        // Each entry is exactly 20 bytes: a ten-digit offset, a space, a five-digit generation, a
        // space, "n", a space and a newline; the 24-byte buffer holds that plus the terminator.
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    // startxref gives the byte offset of the "xref" keyword, taken before the table was appended.
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// A 1 x 1 white PNG.
const unsigned char pngBytes[] = {0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
                                  0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
                                  0x00, 0x90, 0x77, 0x53, 0xde, 0x00, 0x00, 0x00, 0x0c, 0x49, 0x44, 0x41, 0x54, 0x08,
                                  0xd7, 0x63, 0xf8, 0xff, 0xff, 0x3f, 0x00, 0x05, 0xfe, 0x02, 0xfe, 0xdc, 0xcc, 0x59,
                                  0xe7, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

// One service level: its price is base plus perPound for each pound above the first, plus any
// surcharge, and days becomes estimated_days and the delivery terms text.
struct Level {
    const char* token;
    const char* name;
    double base;
    double perPound;
    int days;
};

// ratesFor adds one rate per row of a table, choosing the international tables when address_to's
// country is not "US"; the row order is the order the rates appear in.
const Level uspsDomestic[] = {
    {"usps_ground_advantage", "Ground Advantage", 5.40, 0.85, 4},
    {"usps_priority", "Priority Mail", 8.19, 1.10, 2},
    {"usps_priority_express", "Priority Mail Express", 28.75, 2.40, 1},
};
const Level uspsInternational[] = {
    {"usps_first_class_package_international_service", "First-Class Package International Service", 16.25, 4.10, 10},
    {"usps_priority_mail_international", "Priority Mail International", 48.60, 5.20, 7},
    {"usps_priority_mail_express_international", "Priority Mail Express International", 62.15, 6.30, 4},
};
const Level fedexDomestic[] = {
    {"fedex_ground", "Ground", 12.17, 1.35, 3},
    {"fedex_2_day", "2 Day", 24.80, 2.10, 2},
    {"fedex_standard_overnight", "Standard Overnight", 48.20, 3.40, 1},
    {"fedex_priority_overnight", "Priority Overnight", 62.40, 3.90, 1},
};
const Level fedexInternational[] = {
    {"fedex_international_economy", "International Economy", 78.10, 6.00, 5},
    {"fedex_international_priority", "International Priority", 96.45, 7.20, 3},
};

// Only QUEUED and WAITING count as still pending; any other status, including a missing one, is
// treated as settled by both advance overloads.
bool pending(const json& object)
{
    const std::string status = object.value("status", "");
    return status == "QUEUED" || status == "WAITING";
}

} // namespace

// Builds 32 lowercase hex characters from the member generator, one draw per character; used for
// object ids, document signatures and the address_from id a manifest reports.
std::string CarrierApi::newId()
{
    static const char hex[] = "0123456789abcdef";
    std::string id(32, '0');
    for (auto& c : id) {
        c = hex[m_random() % 16];
    }
    return id;
}

// Formats as UTC with milliseconds, e.g. 1234 ms after the epoch gives seconds 1 and the suffix
// ".234Z".
std::string CarrierApi::timestamp(Clock::time_point t) const
{
    const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(millis / 1000);
    std::tm tm{};
    gmtime_r(&seconds, &tm);
    char buffer[96]; // room for any int in every field
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(millis % 1000));
    return buffer;
}

// The link points back at this server's /documents/ path, which document() serves; Expires is
// epoch seconds 24 hours ahead and Signature is a fresh random id on each call, so two URLs for
// the same file differ.
std::string CarrierApi::documentUrl(const std::string& file)
{
    const auto expires =
        std::chrono::duration_cast<std::chrono::seconds>((Clock::now() + std::chrono::hours(24)).time_since_epoch())
            .count();
    return m_origin + "/documents/" + file + "?Expires=" + std::to_string(expires) + "&Signature=" + newId() +
           "&Key-Pair-Id=APKAJKRDBHOMWKB2OAVQ";
}

// A usps number is a fixed 14-digit prefix padded with random digits to 22; any other is "7"
// followed by 11 random digits, 12 in all.
std::string CarrierApi::trackingNumber(bool usps)
{
    std::string digits = usps ? "92055901755477" : "7";
    const std::size_t length = usps ? 22 : 12;
    while (digits.size() < length) {
        digits += static_cast<char>('0' + m_random() % 10);
    }
    return digits;
}

// Starts from a complete default address and copies over only the listed keys, and only when they
// are strings (is_residential only when boolean); other given keys such as street_no or metadata
// are dropped, and a non-object value, such as an id string, yields the bare default with country
// "US".
json CarrierApi::addressObject(const json& given, bool test)
{
    const auto now = timestamp();
    json address = {{"object_created", now},
                    {"object_updated", now},
                    {"object_id", newId()},
                    {"object_owner", owner},
                    {"is_complete", true},
                    {"validation_results", json::object()},
                    {"name", ""},
                    {"company", ""},
                    {"street_no", ""},
                    {"street1", ""},
                    {"street2", ""},
                    {"street3", ""},
                    {"city", ""},
                    {"state", ""},
                    {"zip", ""},
                    {"country", "US"},
                    {"longitude", nullptr},
                    {"latitude", nullptr},
                    {"phone", ""},
                    {"email", ""},
                    {"is_residential", nullptr},
                    {"metadata", ""},
                    {"test", test}};
    if (!given.is_object()) {
        return address;
    }
    for (const char* key :
         {"name", "company", "street1", "street2", "city", "state", "zip", "country", "phone", "email"}) {
        if (given.contains(key) && given[key].is_string()) {
            address[key] = given[key];
        }
    }
    if (given.contains("is_residential") && given["is_residential"].is_boolean()) {
        address["is_residential"] = given["is_residential"];
    }
    return address;
}

// Without "validate": true the built address is answered as is, with empty validation_results;
// with it, the scenario's "validation" switch picks how the address is altered and judged.
void CarrierApi::createAddress(const json& body, bool test, httplib::Response& res)
{
    json address = addressObject(body, test);
    if (!body.value("validate", false)) {
        reply(res, 201, address);
        return;
    }
    const std::string mode = scenarioText("validation");
    const std::string zip = address["zip"];
    // A five-digit US zip gains a four-digit extension from a hash of street1: 1000 plus the hash
    // modulo 9000 always lies between 1000 and 9999, e.g. a remainder of 234 gives "-1234", and
    // the same street1 gives the same extension within one run.
    const bool fiveDigits = zip.size() == 5 && std::all_of(zip.begin(), zip.end(), ::isdigit);
    if (fiveDigits && address["country"] == "US" && mode != "invalid" && mode != "invalid_many") {
        address["zip"] = zip + "-" + std::to_string(1000 + std::hash<std::string>{}(address["street1"]) % 9000);
    }
    json results = {{"is_valid", true}, {"messages", json::array()}};
    // "no_street2" only clears street2; any mode not named in these branches leaves the address as
    // given with is_valid true.
    if (mode == "no_street2") {
        address["street2"] = "";
    }
    else if (mode == "corrected") {
        // The standardised form drops the unit: street2 and anything after a unit word.
        std::string street = upper(address["street1"]);
        // Each unit word is searched in the text already cut by earlier ones and everything from
        // it onward is removed, e.g. "12 Main St Apt 4" becomes "12 MAIN ST"; the spaces in the
        // patterns keep words that merely contain the letters from matching.
        for (const char* unit : {" APT ", " UNIT ", " STE ", " SUITE ", " #", " BOX "}) {
            if (auto at = street.find(unit); at != std::string::npos) {
                street.erase(at);
            }
        }
        address["street1"] = street;
        address["street2"] = "";
        address["city"] = upper(address["city"]);
        results["messages"].push_back({{"source", "Shippo Address Validator"},
                                       {"code", "unit_number_dropped"},
                                       {"type", "address_warning"},
                                       {"text", "The unit number was removed from the standardised address."}});
    }
    else if (mode == "invalid" || mode == "invalid_many") {
        // The invalid modes mark the address incomplete and uppercased and report is_valid false
        // with one error message; "invalid_many" adds a second message that has no text key.
        address["is_complete"] = false;
        address["street1"] = upper(address["street1"]);
        address["city"] = upper(address["city"]);
        results["is_valid"] = false;
        results["messages"].push_back(
            {{"source", "Shippo Address Validator"},
             {"code", "Address Not Found"},
             {"type", "address_error"},
             {"text", "The address as submitted could not be found. Please check for excessive abbreviations in "
                      "the street address line or in the City name."}});
        if (mode == "invalid_many") {
            results["messages"].push_back(
                {{"source", "USPS"}, {"code", "Invalid City/State/Zip"}, {"type", "address_error"}});
        }
    }
    address["validation_results"] = results;
    reply(res, 201, address);
}

// A list set through control wins and is returned unchanged for both modes; otherwise two default
// accounts are built from the stored account ids, each tagged with the caller's mode.
json CarrierApi::carrierAccounts(bool test) const
{
    if (m_carrierAccounts) {
        return *m_carrierAccounts;
    }
    return json::array({{{"object_id", m_uspsAccountId},
                         {"object_owner", owner},
                         {"carrier", "usps"},
                         {"carrier_name", "USPS"},
                         {"account_id", "shippo_usps_account"},
                         {"parameters", {{"is_commercial", false}}},
                         {"test", test},
                         {"active", true},
                         {"is_shippo_account", true},
                         {"metadata", ""}},
                        {{"object_id", m_fedexAccountId},
                         {"object_owner", owner},
                         {"carrier", "fedex"},
                         {"carrier_name", "FedEx"},
                         {"account_id", "shippo_fedex_account"},
                         {"parameters", json::object()},
                         {"test", test},
                         {"active", true},
                         {"is_shippo_account", true},
                         {"metadata", ""}}});
}

// Only the first parcel's weight is priced: it is converted to pounds (oz divided by 16, kg times
// 2.20462, any other unit taken as lb), and extras add a surcharge of 7.50 for an ADULT signature
// or 3.00 for any other, plus 1.00 and 1% of the insured amount.
json CarrierApi::ratesFor(const json& shipment, bool test)
{
    const json& parcel = shipment["parcels"][0];
    // The weight here is the stored four-decimal string, so number() parses it; a missing weight
    // counts as 0 pounds.
    double pounds = number(parcel.value("weight", json("0")));
    if (parcel.value("mass_unit", "lb") == "oz") {
        pounds /= 16;
    }
    else if (parcel.value("mass_unit", "lb") == "kg") {
        pounds *= 2.20462;
    }
    double surcharge = 0;
    if (shipment.contains("extra") && shipment["extra"].is_object()) {
        const json& extra = shipment["extra"];
        if (extra.contains("signature_confirmation")) {
            surcharge += extra["signature_confirmation"] == "ADULT" ? 7.50 : 3.00;
        }
        if (extra.contains("insurance") && extra["insurance"].is_object()) {
            surcharge += 1.00 + number(extra["insurance"].value("amount", json("0"))) * 0.01;
        }
    }
    // address_to was built by addressObject, so it always holds a country; anything but "US"
    // selects the international tables.
    const bool international = shipment["address_to"].value("country", "US") != "US";
    // A template whose name starts with one provider's prefix shuts out the other provider, and
    // the "rates" switch can do the same, so a shipment can have rates from one provider or both.
    const std::string templateName = parcel.value("template", json(nullptr)).is_string() ? parcel["template"] : "";
    const std::string mode = scenarioText("rates");
    const bool usps = mode != "fedex" && !templateName.starts_with("FedEx_");
    const bool fedex = mode != "usps" && !templateName.starts_with("USPS_");

    json rates = json::array();
    // Every rate gets a fresh id and the account id of its provider, which createManifest later
    // compares to pick the transactions a manifest covers. Worked example: domestic Priority Mail
    // at 3 lb with an ADULT signature costs 8.19 + 1.10 × 2 + 7.50 = 17.89.
    auto add = [&](const char* provider, const std::string& account, const auto& levels) {
        for (const Level& level : levels) {
            const double amount = level.base + level.perPound * std::max(0.0, pounds - 1) + surcharge;
            json rate = {{"object_id", newId()},
                         {"object_created", timestamp()},
                         {"shipment", shipment["object_id"]},
                         {"object_owner", owner},
                         {"amount", money(amount)},
                         {"currency", "USD"},
                         {"amount_local", money(amount)},
                         {"currency_local", "USD"},
                         {"provider", provider},
                         {"provider_image_75",
                          std::string("https://shippo-static.s3.amazonaws.com/providers/75/") + provider + ".png"},
                         {"servicelevel",
                          {{"name", level.name},
                           {"token", level.token},
                           {"terms", ""},
                           {"extended_token", level.token},
                           {"parent_servicelevel", nullptr}}},
                         {"estimated_days", level.days},
                         {"arrives_by", nullptr},
                         {"duration_terms", "Delivery within " + std::to_string(level.days) + " business days."},
                         {"attributes", json::array()},
                         {"messages", json::array()},
                         {"carrier_account", account},
                         {"zone", "1"},
                         {"test", test},
                         {"included_insurance_price", nullptr}};
            rates.push_back(rate);
        }
    };
    // Both "none" modes return no rates before any are built; createShipment adds the explanatory
    // message for "none_with_message".
    if (mode == "none" || mode == "none_with_message") {
        return rates;
    }
    if (usps) {
        if (international) {
            add("USPS", m_uspsAccountId, uspsInternational);
        }
        else {
            add("USPS", m_uspsAccountId, uspsDomestic);
        }
    }
    if (fedex) {
        if (international) {
            add("FedEx", m_fedexAccountId, fedexInternational);
        }
        else {
            add("FedEx", m_fedexAccountId, fedexDomestic);
        }
    }
    if (!rates.empty()) {
        // min_element keeps the first of equal values, so ties go to the rate earlier in the list;
        // domestically three levels take 1 day, and when the usps rates are included the first of
        // them, usps_priority_express, is marked FASTEST.
        auto cheapest = std::min_element(rates.begin(), rates.end(), [](const json& a, const json& b) {
            return number(a["amount"]) < number(b["amount"]);
        });
        (*cheapest)["attributes"].push_back("CHEAPEST");
        auto fastest = std::min_element(rates.begin(), rates.end(), [](const json& a, const json& b) {
            return a["estimated_days"].get<int>() < b["estimated_days"].get<int>();
        });
        (*fastest)["attributes"].push_back("FASTEST");
        // "token_only" removes the name from the first rate's service level only, leaving its
        // token.
        if (mode == "token_only") {
            rates[0]["servicelevel"].erase("name");
        }
    }
    return rates;
}

// Checks run in a fixed order and stop at the first failure: missing or null required keys (all
// reported in one 400 answer), then the parcel list, then each parcel, then shipment_date; the
// shipment is stored only after a 201 answer.
void CarrierApi::createShipment(const json& body, bool test, httplib::Response& res)
{
    json errors = json::object();
    for (const char* key : {"address_from", "address_to", "parcels"}) {
        if (!body.contains(key) || body[key].is_null()) {
            errors[key] = json::array({required});
        }
    }
    if (!errors.empty()) {
        reply(res, 400, errors);
        return;
    }
    if (!body["parcels"].is_array() || body["parcels"].empty()) {
        fieldError(res, "parcels", "This list may not be empty.");
        return;
    }
    for (const auto& parcel : body["parcels"]) {
        // Each parcel needs weight and mass_unit plus either a template or all four of length,
        // width, height and distance_unit; the first parcel lacking them answers one __all__ error
        // for the whole list.
        const bool sized = parcel.contains("length") && parcel.contains("width") && parcel.contains("height") &&
                           parcel.contains("distance_unit");
        if (!parcel.is_object() || !parcel.contains("weight") || !parcel.contains("mass_unit") ||
            (!sized && !parcel.contains("template"))) {
            reply(res, 400,
                  {{"parcels",
                    json::array({{{"__all__", json::array({"A parcel needs a template or all of length, width, "
                                                           "height and distance_unit."})}}})}});
            return;
        }
    }
    const auto now = Clock::now();
    // A non-string or unparsable shipment_date is refused as badly formatted; a parsed one older
    // than 24 hours before now is refused too, while later dates, including future ones, pass.
    if (body.contains("shipment_date")) {
        const auto date = body["shipment_date"].is_string() ? parseTime(body["shipment_date"]) : std::nullopt;
        if (!date) {
            fieldError(res, "shipment_date", "Datetime has wrong format.");
            return;
        }
        if (*date < Clock::to_time_t(now - std::chrono::hours(24))) {
            fieldError(res, "shipment_date", "'shipment_date' cannot be older than NOW - 1 DAY");
            return;
        }
    }
    Shipment shipment;
    shipment.test = test;
    json& s = shipment.object;
    // The stored shipment_date is the given text unchanged, or the current timestamp when absent;
    // customs_declaration becomes a fresh id whenever the key is present, whatever its value.
    s = {{"object_id", newId()},
         {"object_created", timestamp(now)},
         {"object_updated", timestamp(now)},
         {"object_owner", owner},
         {"status", "SUCCESS"},
         {"test", test},
         {"shipment_date", body.value("shipment_date", timestamp(now))},
         {"address_from", addressObject(body["address_from"], test)},
         {"address_to", addressObject(body["address_to"], test)},
         {"parcels", json::array()},
         {"extra", body.value("extra", json::object())},
         {"customs_declaration", body.contains("customs_declaration") ? json(newId()) : json(nullptr)},
         {"carrier_accounts", json::array()},
         {"metadata", ""},
         {"messages", json::array()}};
    // Parcels are stored with dimensions and weight in four-decimal form; an absent dimension
    // becomes "" and an absent distance_unit or template becomes null.
    for (const auto& given : body["parcels"]) {
        s["parcels"].push_back({{"object_id", newId()},
                                {"length", fourDecimals(given.value("length", json(nullptr)))},
                                {"width", fourDecimals(given.value("width", json(nullptr)))},
                                {"height", fourDecimals(given.value("height", json(nullptr)))},
                                {"distance_unit", given.value("distance_unit", json(nullptr))},
                                {"weight", fourDecimals(given["weight"])},
                                {"mass_unit", given["mass_unit"]},
                                {"template", given.value("template", json(nullptr))}});
    }
    // "rewritten" alters only the stored address_to; the rates computed next depend only on its
    // country, which stays the same.
    if (scenarioText("shipmentAddressTo") == "rewritten") {
        json& to = s["address_to"];
        to["street1"] = upper(to["street1"]);
        to["street2"] = "";
        to["city"] = upper(to["city"]);
    }
    // Rates are built from the stored object, so they see the normalised weight and the rewritten
    // address.
    s["rates"] = ratesFor(s, test);
    if (scenarioText("rates") == "none_with_message") {
        s["messages"].push_back({{"source", "USPS"},
                                 {"code", ""},
                                 {"text", "No rates are available for this shipment and these services."}});
    }
    reply(res, 201, s);
    // findRate searches the rates stored here, so a purchase can use only a rate this shipment
    // answered with.
    m_shipments.push_back(std::move(shipment));
}

// Returns the first rate with the id among shipments of the same mode and sets *owner only on
// success; both pointers point into m_shipments, so they must not be kept across a push_back to
// it.
const json* CarrierApi::findRate(const std::string& rateId, bool test, const Shipment** owner) const
{
    for (const auto& shipment : m_shipments) {
        if (shipment.test != test || !shipment.object.contains("rates") || !shipment.object["rates"].is_array()) {
            continue;
        }
        for (const auto& rate : shipment.object["rates"]) {
            if (rate.value("object_id", "") == rateId) {
                *owner = &shipment;
                return &rate;
            }
        }
    }
    return nullptr;
}

// The fields a successful purchase merges into its transaction: a ZPLII label gives a .zpl file
// unless "purchase" is "pdf_for_zpl", a PNG type gives .png and anything else .pdf; a commercial
// invoice is added only for a non-usps provider on an international shipment.
json CarrierApi::successFields(const Transaction& t, const std::string& labelFileType, const json& rate,
                               const Shipment& shipment)
{
    const bool usps = rate.value("provider", "") == "USPS";
    // Drawn when the fields are built, so for a scripted purchase the number is fixed at creation
    // and every later read reports the same one.
    const std::string number = trackingNumber(usps);
    std::string extension = ".pdf";
    if (labelFileType == "ZPLII" && scenarioText("purchase") != "pdf_for_zpl") {
        extension = ".zpl";
    }
    else if (labelFileType.starts_with("PNG")) {
        extension = ".png";
    }
    const std::string id = t.object["object_id"];
    const bool international = shipment.object["address_to"].value("country", "US") != "US";
    return {{"object_updated", timestamp()},
            {"tracking_number", number},
            {"tracking_url_provider",
             usps ? "https://tools.usps.com/go/TrackConfirmAction_input?origTrackNum=" + number
                  : "https://www.fedex.com/apps/fedextrack/?action=track&cntry_code=us&trackingnumber=" + number},
            {"label_url", scenarioText("purchase") == "no_label_url" ? "" : documentUrl(id + extension)},
            {"commercial_invoice_url", !usps && international ? json(documentUrl(id + "_invoice.pdf")) : json(nullptr)},
            {"messages", json::array()}};
}

void CarrierApi::createTransaction(const json& body, bool test, httplib::Response& res)
{
    // The rate must be a non-empty string; a number or null gets the same "required" error as a
    // missing key.
    if (!body.contains("rate") || !body["rate"].is_string() || body["rate"].get<std::string>().empty()) {
        fieldError(res, "rate", required);
        return;
    }
    // Python counts code points; so does this.
    const std::string metadata = body.value("metadata", "");
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx), so "é", two bytes,
    // counts once; 100 such characters pass, 101 are refused.
    const auto codePoints = std::count_if(metadata.begin(), metadata.end(),
                                          [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; });
    if (codePoints > 100) {
        fieldError(res, "metadata", "Ensure this field has no more than 100 characters.");
        return;
    }
    const Shipment* shipment = nullptr;
    // The rate must belong to a stored shipment of the same mode, so a test-mode rate cannot be
    // bought with a live token.
    const json* rate = findRate(body["rate"], test, &shipment);
    if (rate == nullptr) {
        // The real wording is not on record; this one is the stand-in's.
        fieldError(res, "rate", "Rate with supplied object_id not found.");
        return;
    }
    Transaction t;
    t.test = test;
    const auto now = timestamp();
    // A purchase starts QUEUED with no tracking details; parcel is the id of the owning shipment's
    // first parcel.
    t.object = {{"object_state", "VALID"},
                {"status", "QUEUED"},
                {"object_created", now},
                {"object_updated", now},
                {"object_id", newId()},
                {"object_owner", owner},
                {"test", test},
                {"rate", body["rate"]},
                {"tracking_number", ""},
                {"tracking_status", "UNKNOWN"},
                {"eta", nullptr},
                {"tracking_url_provider", ""},
                {"label_url", ""},
                {"commercial_invoice_url", nullptr},
                {"messages", json::array()},
                {"order", nullptr},
                {"metadata", metadata},
                {"parcel", shipment->object["parcels"][0].value("object_id", "")},
                {"billing", {{"payments", json::array()}}},
                {"qr_code_url", nullptr}};
    const std::string labelFileType = body.value("label_file_type", "PDF_4x6");
    const std::string mode = scenarioText("purchase");
    // Copied from the scenario, so it may be null or any JSON; errorFields puts it under messages.
    json messages = m_scenario["purchaseMessages"];
    auto errorFields = [&] {
        json fields = {{"object_updated", timestamp()}};
        fields["messages"] = messages; // null: the key is dropped by the merge
        return fields;
    };
    // The scripted modes stay QUEUED at creation: "settle" reaches SUCCESS and "error_later"
    // reaches ERROR at the settleAfter-th read (at least 1), while "never" leaves finalStatus
    // empty so advance never moves it.
    if (mode == "settle" || mode == "never" || mode == "error_later") {
        t.settleAt = mode == "never" ? 0 : std::max(1, scenarioInt("settleAfter"));
        t.finalStatus = mode == "never" ? "" : mode == "settle" ? "SUCCESS" : "ERROR";
        t.finalFields = mode == "settle" ? successFields(t, labelFileType, *rate, *shipment) : errorFields();
    }
    else if (mode == "error") {
        t.object["status"] = "ERROR";
        t.object.merge_patch(errorFields());
    }
    else {
        t.object["status"] = mode == "lowercase" ? "success" : "SUCCESS";
        t.object.merge_patch(successFields(t, labelFileType, *rate, *shipment));
    }
    reply(res, 201, t.object);
    m_transactions.push_back(std::move(t));
}

// Every read counts. A scripted purchase with settleAfter 3 reads WAITING, WAITING, then its final
// status with finalFields merged; settleAt is at least 1, so the first read can already settle.
void CarrierApi::advance(Transaction& t)
{
    ++t.reads;
    if (pending(t.object)) {
        if (!t.finalStatus.empty() && t.reads >= t.settleAt) {
            t.object["status"] = t.finalStatus;
            t.object.merge_patch(t.finalFields);
        }
        else if (!t.finalStatus.empty()) {
            t.object["status"] = "WAITING";
        }
    }
    else if (t.object.value("status", "") == "REFUNDPENDING" && ++t.refundReads >= scenarioInt("refundSettleAfter")) {
        t.object["status"] = scenarioText("refundOutcome");
    }
}

// Each successful read advances the transaction before answering, so the client's polling drives
// the script; an id held only in the other mode answers not found.
void CarrierApi::readTransaction(const std::string& id, bool test, httplib::Response& res)
{
    for (auto& t : m_transactions) {
        if (t.test == test && t.object.value("object_id", "") == id) {
            advance(t);
            reply(res, 200, t.object);
            return;
        }
    }
    notFound(res, "/transactions/" + id);
}

// The transaction must exist in the caller's mode; its status is not checked, so any transaction,
// even a QUEUED one, can be refunded.
void CarrierApi::createRefund(const json& body, bool test, httplib::Response& res)
{
    if (!body.contains("transaction") || !body["transaction"].is_string()) {
        fieldError(res, "transaction", required);
        return;
    }
    const std::string id = body["transaction"];
    auto found = std::find_if(m_transactions.begin(), m_transactions.end(), [&](const Transaction& t) {
        return t.test == test && t.object.value("object_id", "") == id;
    });
    if (found == m_transactions.end()) {
        fieldError(res, "transaction", "Transaction with supplied object_id not found.");
        return;
    }
    // m_refunds records every accepted request, including ones whose refund status is ERROR, so a
    // second refund for the same transaction is always refused.
    if (m_refunds.count(id) != 0) {
        fieldError(res, "transaction", "Refund with this Transaction already exists.");
        return;
    }
    const auto now = timestamp();
    json refund = {{"object_created", now}, {"object_updated", now}, {"object_id", newId()},
                   {"object_owner", owner}, {"test", test},          {"transaction", id}};
    // The "refund" switch gives the refund's status, and "absent" leaves the key out; unless it is
    // ERROR, the transaction moves to REFUNDPENDING with its refund read count restarted.
    const std::string status = scenarioText("refund");
    if (status != "absent") {
        refund["status"] = status;
    }
    if (status != "ERROR") {
        found->object["status"] = "REFUNDPENDING";
        found->refundReads = 0;
    }
    m_refunds[id] = refund["object_id"];
    reply(res, 201, refund);
}

// Only the listed carrier names are accepted; the "shippo" name additionally needs a test token.
void CarrierApi::readTrack(const std::string& carrier, const std::string& number, bool test, httplib::Response& res)
{
    static const std::set<std::string> carriers = {"usps", "fedex", "ups", "dhl_express", "shippo"};
    if (carriers.count(carrier) == 0) {
        reply(res, 400, {{"detail", "Carrier with name '" + carrier + "' is not supported."}});
        return;
    }
    if (carrier == "shippo" && !test) {
        reply(res, 400,
              {{"detail", "Invalid test mode request. Test mode requires a test token. Please refer to the "
                          "Shippo API docs for more details (goshippo.com/docs/test-mode)"}});
        return;
    }
    std::optional<std::string> status;
    bool details = true;
    // The status comes from the first source that applies: the scenario's trackStatuses entry for
    // this number, then a "SHIPPO_" number on the "shippo" carrier, then any stored transaction
    // with this tracking number in either mode, which reads TRANSIT.
    const json& chosen = m_scenario["trackStatuses"];
    if (chosen.is_object() && chosen.contains(number)) {
        // A non-string entry counts as "null", which gives no status at all; "no_details" gives
        // TRANSIT without status_details.
        const std::string given = chosen[number].is_string() ? chosen[number].get<std::string>() : "null";
        if (given == "no_details") {
            status = "TRANSIT";
            details = false;
        }
        else if (given != "null") {
            status = given;
        }
    }
    else if (carrier == "shippo" && number.starts_with("SHIPPO_")) {
        // Drops the seven-character prefix, e.g. "SHIPPO_DELIVERED" gives DELIVERED.
        status = number.substr(7);
    }
    else if (std::any_of(m_transactions.begin(), m_transactions.end(),
                         [&](const Transaction& t) { return t.object.value("tracking_number", "") == number; })) {
        status = "TRANSIT";
    }
    static const std::map<std::string, std::string> texts = {
        {"PRE_TRANSIT", "The shipping label has been created and the carrier is awaiting the item."},
        {"TRANSIT", "Your shipment has departed the carrier facility."},
        {"DELIVERED", "Your shipment has been delivered at the destination mailbox."},
        {"RETURNED", "Your shipment is being returned to the sender."},
        {"FAILURE", "The carrier could not deliver your shipment."},
        {"UNKNOWN", "The carrier has not reported on this shipment."},
    };
    const json location = {{"city", "Berkeley"}, {"state", "CA"}, {"zip", "94705"}, {"country", "US"}};
    json answer = {{"carrier", carrier},
                   {"tracking_number", number},
                   {"address_from", {{"city", ""}, {"state", ""}, {"zip", ""}, {"country", "US"}}},
                   {"address_to", location},
                   {"eta", nullptr},
                   {"original_eta", nullptr},
                   {"servicelevel", {{"token", nullptr}, {"name", nullptr}}},
                   {"metadata", nullptr},
                   {"test", test},
                   {"tracking_status", nullptr},
                   {"tracking_history", json::array()},
                   {"messages", json::array()}};
    // With no status, the answer keeps a null tracking_status and eta and an empty history; with
    // one, the single event is both the current status and the whole history, and the eta lies 48
    // hours ahead.
    if (status) {
        const auto now = timestamp();
        json event = {{"object_created", now}, {"object_updated", now}, {"object_id", newId()}, {"status", *status},
                      {"status_date", now},    {"substatus", nullptr},  {"location", location}};
        if (details) {
            // A status not in the table, such as one set through trackStatuses, gets empty
            // details.
            auto text = texts.find(*status);
            event["status_details"] = text == texts.end() ? "" : text->second;
        }
        answer["eta"] = timestamp(Clock::now() + std::chrono::hours(48));
        answer["tracking_status"] = event;
        answer["tracking_history"].push_back(event);
    }
    reply(res, 200, answer);
}

// Required keys are reported together first; then shipment_date must parse (its age is not
// checked), address_from must be an object, and the account must be among carrierAccounts for this
// mode.
void CarrierApi::createManifest(const json& body, bool test, httplib::Response& res)
{
    json errors = json::object();
    for (const char* key : {"carrier_account", "shipment_date", "address_from"}) {
        if (!body.contains(key) || body[key].is_null()) {
            errors[key] = json::array({required});
        }
    }
    if (!errors.empty()) {
        reply(res, 400, errors);
        return;
    }
    if (!body["shipment_date"].is_string() || !parseTime(body["shipment_date"])) {
        fieldError(res, "shipment_date", "Datetime has wrong format.");
        return;
    }
    if (!body["address_from"].is_object()) {
        fieldError(res, "address_from", "Address with supplied object_id not found.");
        return;
    }
    const std::string account = body["carrier_account"].is_string() ? body["carrier_account"] : "";
    const json accounts = carrierAccounts(test);
    auto found = std::find_if(accounts.begin(), accounts.end(),
                              [&](const json& a) { return a.value("object_id", "") == account; });
    if (found == accounts.end()) {
        // The real wording is not on record; this one is the stand-in's.
        fieldError(res, "carrier_account", "Carrier account with supplied object_id not found.");
        return;
    }
    // A transaction is covered when it is in the caller's mode, not yet manifested, has status
    // exactly "SUCCESS" (so a lowercase "success" is left out), and its rate either cannot be
    // found or was quoted for this account.
    std::vector<Transaction*> covered;
    for (auto& t : m_transactions) {
        if (t.test != test || t.manifested || t.object.value("status", "") != "SUCCESS") {
            continue;
        }
        const Shipment* shipment = nullptr;
        const json* rate = findRate(t.object.value("rate", ""), test, &shipment);
        if (rate == nullptr || rate->value("carrier_account", "") == account) {
            covered.push_back(&t);
        }
    }
    const std::string mode = scenarioText("manifest");
    // "nothing" answers the same 404 as when no transaction is covered, and nothing is marked.
    if (covered.empty() || mode == "nothing") {
        reply(res, 404,
              {{"detail", "No transactions exist for Manifest request, or have already been assigned to an "
                          "existing Manifest. Check that zip code matches"}});
        return;
    }
    Manifest m;
    m.test = test;
    const auto now = timestamp();
    m.object = {{"object_created", now},
                {"object_updated", now},
                {"object_id", newId()},
                {"object_owner", owner},
                {"status", "SUCCESS"},
                {"errors", json::array()},
                {"provider", found->value("carrier", "usps")},
                {"shipment_date", body["shipment_date"]},
                {"address_from", newId()},
                {"documents", json::array()},
                {"carrier_account", account},
                {"transactions", json::array()}};
    const std::string id = m.object["object_id"];
    // The finished state: SUCCESS plus one document URL, merged either now or when a queued
    // manifest settles.
    json done = {{"status", "SUCCESS"}, {"documents", json::array({documentUrl(id + "_0_usps.pdf")})}};
    // In "error" mode no transaction is marked or listed, so all of them stay available to a later
    // manifest.
    if (mode != "error") {
        for (auto* t : covered) {
            t->manifested = true;
            m.object["transactions"].push_back(t->object["object_id"]);
        }
    }
    // "queued" settles to SUCCESS after manifestAfter reads (at least 1); "never" leaves
    // finalStatus empty and stays QUEUED; both modes still mark the covered transactions.
    if (mode == "queued" || mode == "never") {
        m.object["status"] = "QUEUED";
        m.finalStatus = mode == "queued" ? "SUCCESS" : "";
        m.settleAt = std::max(1, scenarioInt("manifestAfter"));
        m.finalFields = done;
    }
    else if (mode == "error") {
        m.object["status"] = "ERROR";
        m.object["errors"].push_back({{"code", "manifest_failed"}, {"message", "The carrier refused the manifest."}});
    }
    else if (mode == "no_status") {
        // The document is merged and then the status key removed, so the answer carries documents
        // but no status.
        m.object.merge_patch(done);
        m.object.erase("status");
    }
    else if (mode == "no_documents") {
        // SUCCESS and no document
    }
    else {
        // The default mode finishes at once; "lowercase" then rewrites the status in lower case.
        m.object.merge_patch(done);
        if (mode == "lowercase") {
            m.object["status"] = "success";
        }
    }
    // This changes only the transactions list in the answer and stored object; the manifested
    // flags set above stay as they are.
    const std::string listed = scenarioText("manifestTransactions");
    if (listed == "absent") {
        m.object.erase("transactions");
    }
    else if (listed == "empty") {
        m.object["transactions"] = json::array();
    }
    reply(res, 201, m.object);
    m_manifests.push_back(std::move(m));
}

// Unlike a purchase there is no WAITING step: with manifestAfter 2 the first read still shows
// QUEUED and the second shows SUCCESS with the document and a fresh object_updated.
void CarrierApi::advance(Manifest& m)
{
    ++m.reads;
    if (pending(m.object) && !m.finalStatus.empty() && m.reads >= m.settleAt) {
        m.object.merge_patch(m.finalFields);
        m.object["object_updated"] = timestamp();
    }
}

// Reads advance the manifest before answering, and ids are matched only within the caller's mode.
void CarrierApi::readManifest(const std::string& id, bool test, httplib::Response& res)
{
    for (auto& m : m_manifests) {
        if (m.test == test && m.object.value("object_id", "") == id) {
            advance(m);
            reply(res, 200, m.object);
            return;
        }
    }
    notFound(res, "/manifests/" + id);
}

void CarrierApi::listPage(const std::string& path, const std::vector<const json*>& items, int defaultSize,
                          const httplib::Request& req, httplib::Response& res, const std::string& filter)
{
    // An absent parameter takes the fallback; a present one must be one to six digits, otherwise
    // it counts as invalid, which keeps stoi away from signs, letters and overflow.
    auto integer = [&](const char* name, int fallback) -> std::optional<int> {
        if (!req.has_param(name)) {
            return fallback;
        }
        const std::string text = req.get_param_value(name);
        if (text.empty() || text.size() > 6 || !std::all_of(text.begin(), text.end(), ::isdigit)) {
            return std::nullopt;
        }
        return std::stoi(text);
    };
    const auto size = integer("results", defaultSize);
    const auto page = integer("page", 1);
    // A bad or zero page answers 404, while a bad or zero page size quietly falls back to the
    // default and sizes over 100 are capped at 100.
    if (!page || *page < 1) {
        reply(res, 404, {{"detail", "Invalid page."}});
        return;
    }
    const int perPage = !size || *size < 1 ? defaultSize : std::min(*size, 100);
    // Worked example: 45 items with results=20 make page 3 start at 40 and end at 45 with next
    // null; page 4 starts at 60, past the end, and answers 404. Page 1 of an empty list is still a
    // valid, empty page.
    const std::size_t begin = static_cast<std::size_t>(*page - 1) * static_cast<std::size_t>(perPage);
    if (*page > 1 && begin >= items.size()) {
        reply(res, 404, {{"detail", "Invalid page."}});
        return;
    }
    const std::size_t end = std::min(items.size(), begin + static_cast<std::size_t>(perPage));
    // A string nextOrigin in the scenario replaces this server's origin in both links.
    const std::string origin =
        m_scenario["nextOrigin"].is_string() ? m_scenario["nextOrigin"].get<std::string>() : m_origin;
    // Links carry the page size actually used, so results=500 yields links with results=100, and
    // the already-encoded filter is appended unchanged.
    auto link = [&](int to) {
        return origin + path + "?results=" + std::to_string(perPage) + "&page=" + std::to_string(to) +
               (filter.empty() ? "" : "&" + filter);
    };
    json answer = {{"next", end < items.size() ? json(link(*page + 1)) : json(nullptr)},
                   {"previous", *page > 1 ? json(link(*page - 1)) : json(nullptr)},
                   {"results", json::array()}};
    for (std::size_t i = begin; i < end; ++i) {
        answer["results"].push_back(*items[i]);
    }
    reply(res, 200, answer);
}

// The file name chooses the body: its extension picks the format and the part before the last dot
// is the id shown; "documents": "empty" keeps the content type but sends an empty body.
void CarrierApi::document(const std::string& name, httplib::Response& res)
{
    const bool empty = scenarioText("documents") == "empty";
    const auto dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot);
    const std::string id = name.substr(0, dot);
    if (extension == ".zpl") {
        // The label shows the whole id as text and encodes its first 12 characters in a barcode.
        const std::string zpl = "^XA\n^CF0,40\n^FO50,50^FDSANDBOX LABEL^FS\n^FO50,110^FD" + id +
                                "^FS\n^BY3^FO50,180^BCN,120,Y,N,N^FD" + id.substr(0, 12) + "^FS\n^XZ\n";
        res.set_content(empty ? "" : zpl, "application/octet-stream");
    }
    else if (extension == ".pdf") {
        res.set_content(empty ? "" : pdfDocument({"Sandbox document", id}), "application/pdf");
    }
    else if (extension == ".png") {
        res.set_content(empty ? "" : std::string(reinterpret_cast<const char*>(pngBytes), sizeof pngBytes),
                        "image/png");
    }
    else {
        // A name with no dot or an unknown extension answers 404 with an XML NoSuchKey error body
        // rather than JSON.
        res.status = 404;
        res.set_content("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Error><Code>NoSuchKey</Code>"
                        "<Message>The specified key does not exist.</Message></Error>",
                        "application/xml");
    }
}

} // namespace postwick::sandbox
