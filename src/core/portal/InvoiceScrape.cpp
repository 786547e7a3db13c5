/*
 * Turns the JSON produced by the invoice-page script into a QuillonInvoice plus, when needed, the
 * buyer's profile id. read() validates the top object and its "fields" map of labelled texts and
 * flattens each value to one line. It then fills the address, items, notes, shipping and payment
 * texts, flag codes and company. Bad buyer data throws noBuyer, while a malformed item or note
 * list is just left out. Without a company line, the company stays empty and a digit-only profile
 * id is returned for companyFromCustomerPage.
 */
#include "core/portal/InvoiceScrape.h"

#include <array>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/portal/CityState.h"
#include "core/portal/PortalSite.h"
#include "core/portal/QuillonInvoiceError.h"
#include "core/shipping/CompanySanitizer.h"
#include "core/shipping/CountryCode.h"
#include "core/text/Case.h"
#include "core/text/Characters.h"
#include "core/text/Regex.h"
#include "core/text/Trim.h"
#include "core/text/Uuid.h"

namespace postwick::portal {
namespace {

using Json = nlohmann::json;

// A run of line breaks, with the blanks around it. A match starts only where a run of blanks
// starts, and no blank is given back: a long run of blanks with no line break after it is
// then read once, not again from each of its blanks.
const text::Regex& lineBreakRun()
{
    static const text::Regex pattern("(?<![ \\t])[ \\t]*+(?:\\R[ \\t]*+)+");
    return pattern;
}

// The buyer block's values on one line: a multi-line Address becomes "line, line", any other
// value "line line" (a City "Dallas,⏎TX" must still end in its state).
std::string oneLine(const std::string& label, const std::string& value)
{
    // For example, "Dallas,⏎ TX" under City becomes "Dallas, TX", which CityState::split reads as
    // city "Dallas" and state "TX".
    return lineBreakRun().replaceAll(value, label == "Address" ? ", " : " ");
}

std::string textMember(const Json& object, const char* key)
{
    // A missing key or a value of another JSON type gives an empty text.
    auto it = object.find(key);
    return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Lists of objects whose named members are texts (or missing); anything else counts as absent.
std::optional<std::vector<std::array<std::string, 3>>> records(const Json& top, const char* key,
                                                               const std::array<const char*, 3>& members)
{
    auto it = top.find(key);
    if (it == top.end() || !it->is_array()) {
        return std::nullopt;
    }
    std::vector<std::array<std::string, 3>> out;
    // One element that is not an object, or one named member that is not a text, discards the
    // whole list; a missing member stays empty. Values keep the order of `members`, which callers
    // destructure by position.
    for (const Json& element : *it) {
        if (!element.is_object()) {
            return std::nullopt;
        }
        std::array<std::string, 3> values;
        for (size_t i = 0; i < members.size(); ++i) {
            auto member = element.find(members[i]);
            if (member == element.end()) {
                continue;
            }
            if (!member->is_string()) {
                return std::nullopt;
            }
            values[i] = member->get<std::string>();
        }
        out.push_back(std::move(values));
    }
    return out;
}

std::vector<std::string> flagCodes(const std::string& value)
{
    std::vector<std::string> codes;
    size_t start = 0;
    // The loop runs to i == size so the last piece is flushed. For "a1, b2/-" the pieces are "a1",
    // "", "b2" and "-", giving A1 and B2.
    for (size_t i = 0; i <= value.size(); ++i) {
        if (i == value.size() || value[i] == ',' || value[i] == ';' || value[i] == '/' || value[i] == ' ') {
            std::string code = text::upper(text::trimmed(value.substr(start, i - start), text::TrimSet::BlanksAndTabs));
            if (!code.empty() && code != "-" && code != "--") {
                codes.push_back(std::move(code));
            }
            start = i + 1;
        }
    }
    return codes;
}

} // namespace

InvoiceScrape InvoiceScrape::read(const std::string& invoiceID, std::string_view json,
                                  std::span<const platform::StoreNameConversion> storeNames)
{
    // With exceptions off, malformed JSON yields a discarded value instead of throwing, so every
    // bad input ends in the same noBuyer error.
    const Json top = Json::parse(json.begin(), json.end(), nullptr, false);
    if (top.is_discarded() || !top.is_object() || top.empty()) {
        throw QuillonInvoiceError::noBuyer(invoiceID);
    }
    auto fieldsIt = top.find("fields");
    if (fieldsIt == top.end() || !fieldsIt->is_object() || fieldsIt->empty()) {
        throw QuillonInvoiceError::noBuyer(invoiceID);
    }
    std::map<std::string, std::string> f;
    for (const auto& [label, value] : fieldsIt->items()) {
        if (!value.is_string()) {
            throw QuillonInvoiceError::noBuyer(invoiceID);
        }
        f[label] = oneLine(label, value.get<std::string>());
    }
    const auto field = [&](const char* label) {
        auto it = f.find(label);
        return it == f.end() ? std::string() : it->second;
    };
    const std::string name = field("Name");
    if (name.empty()) {
        throw QuillonInvoiceError::noBuyer(invoiceID);
    }

    InvoiceScrape scrape;
    QuillonInvoice& invoice = scrape.invoice;
    invoice.invoiceID = invoiceID;
    invoice.buyerName = name;
    shipping::ShippoAddress& address = invoice.address;
    address.name = name;
    std::tie(address.street1, address.street2) = shipping::ShippoAddress::splitStreet(field("Address"), "");
    const CityState cityState = CityState::split(field("City"));
    address.city = cityState.city;
    address.state = cityState.state;
    address.zip = field("Zip");
    // The default applies only when the Country line is absent; a present but empty line is passed
    // on as empty.
    address.country = shipping::CountryCode::alpha2(f.count("Country") != 0 ? field("Country") : "USA");
    address.phone = field("Phone");
    address.email = field("Email");

    if (auto items = records(top, "items", {"title", "qty", "total"})) {
        for (auto& [title, qty, total] : *items) {
            // Each item and note gets a fresh UUID; an absent or malformed list leaves the invoice
            // with none.
            invoice.items.push_back({text::newUuid(), std::move(title), std::move(qty), std::move(total)});
        }
    }
    if (auto notes = records(top, "notes", {"text", "by", "date"})) {
        for (auto& [noteText, by, date] : *notes) {
            invoice.notes.push_back({text::newUuid(), std::move(noteText), std::move(by), std::move(date)});
        }
    }
    invoice.shipMethod = textMember(top, "shipMethod");
    invoice.shipCost = textMember(top, "shipCost");
    invoice.tracking = text::trimmed(textMember(top, "tracking"), text::TrimSet::BlanksAndTabs);
    // A dash, "N/A" or a short reference is no tracking number.
    if (text::characterCount(invoice.tracking) <= 5) {
        invoice.tracking.clear();
    }
    invoice.paidAmount = textMember(top, "paid");
    if (f.count("Codes") != 0) {
        invoice.codes = flagCodes(field("Codes"));
    }

    if (f.count("Company Name") != 0) {
        const std::string company = text::trimmed(field("Company Name"), text::TrimSet::WhitespaceAndNewlines);
        // A lone dash or double dash means no company; anything else goes through the store-name
        // conversions.
        address.company = company == "-" || company == "--" ? std::string()
                                                            : shipping::CompanySanitizer::sanitize(company, storeNames);
    }
    else {
        address.company.clear();
        // The profile id is read only when the page has no Company Name line. It is kept only if
        // it is all ASCII digits, since PortalSite::customerUrl throws on anything else.
        const std::string profile = textMember(top, "profileUserID");
        if (PortalSite::isPortalId(profile)) {
            scrape.customerProfileID = profile;
        }
    }
    return scrape;
}

std::string InvoiceScrape::companyFromCustomerPage(std::string_view value,
                                                   std::span<const platform::StoreNameConversion> storeNames)
{
    // This uses the same trimming and sanitizing as the Company Name path in read(), but a dash is
    // not treated as empty.
    return shipping::CompanySanitizer::sanitize(text::trimmed(value, text::TrimSet::WhitespaceAndNewlines), storeNames);
}

} // namespace postwick::portal
