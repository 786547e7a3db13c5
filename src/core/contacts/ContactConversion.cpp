/*
 * Turns contact cards and older address-book records into postal address-book entries, one per
 * address. Both single-contact conversions share the same steps: who picks the display name and
 * company, setStreet spreads a multi-line street over the two street fields, and upperCode
 * upper-cases the region code. The card-list overload simply joins the per-card results in order.
 */
#include "core/contacts/ContactConversion.h"

#include "core/text/Case.h"
#include "core/text/Trim.h"

namespace postwick::contacts {

namespace {

// Name and company as the entries store them; company is left empty when the organization had to
// stand in for the name.
struct Who {
    std::string name;
    std::string company;
};

// A person without a name is listed under the company.
Who who(const std::string& first, const std::string& last, const std::string& organization)
{
    // Joining with a space and then trimming leaves no stray blank when one part is missing: given
    // "" and "Lee" the name is "Lee". With both parts empty the result is empty, and the
    // organization becomes the name.
    std::string full = text::trimmed(first + " " + last, text::TrimSet::BlanksAndTabs);
    if (full.empty()) {
        return {organization, {}};
    }
    return {std::move(full), organization};
}

// The first line of a street is street1; the others go on street2, one blank apart.
void setStreet(stores::PostalContact& contact, const std::string& street)
{
    const std::size_t lineFeed = street.find('\n');
    contact.street1 = street.substr(0, lineFeed);
    // Cleared first, so a street without a line feed leaves street2 empty.
    contact.street2.clear();
    if (lineFeed == std::string::npos) {
        return;
    }
    std::size_t start = lineFeed + 1;
    for (;;) {
        const std::size_t next = street.find('\n', start);
        // The space goes in before every street2 piece but the first. Example: "1 High St", line
        // feed, "Flat 2", line feed, "Rear" gives street1 "1 High St" and street2 "Flat 2 Rear". A
        // trailing line feed adds an empty last piece.
        if (start != lineFeed + 1) {
            contact.street2 += ' ';
        }
        contact.street2 += street.substr(start, next - start);
        if (next == std::string::npos) {
            return;
        }
        start = next + 1;
    }
}

// Region codes are ASCII; anything else goes through full case mapping.
std::string upperCode(const std::string& code)
{
    for (const char c : code) {
        // One byte at or above 0x80 means non-ASCII text, so the whole code goes through the full
        // mapping.
        if (static_cast<unsigned char>(c) >= 0x80) {
            return text::upper(code);
        }
    }
    return text::asciiUpper(code);
}

} // namespace

std::vector<stores::PostalContact> toPostalContacts(const SourceContact& contact)
{
    std::vector<stores::PostalContact> result;
    // A card without postal addresses yields nothing, even when it has phones or e-mails.
    if (contact.postalAddresses.empty()) {
        return result;
    }
    const Who person = who(contact.givenName, contact.familyName, contact.organizationName);
    const std::string phone = contact.phoneNumbers.empty() ? std::string{} : contact.phoneNumbers.front();
    const std::string email = contact.emailAddresses.empty() ? std::string{} : contact.emailAddresses.front();
    for (const auto& address : contact.postalAddresses) {
        stores::PostalContact entry;
        entry.name = person.name;
        entry.company = person.company;
        setStreet(entry, address.street);
        entry.city = address.city;
        entry.state = address.state;
        entry.zip = address.postalCode;
        entry.country = upperCode(address.isoCountryCode);
        entry.label = address.label;
        entry.phone = phone;
        entry.email = email;
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<stores::PostalContact> toPostalContacts(const std::vector<SourceContact>& cards)
{
    std::vector<stores::PostalContact> result;
    // Most cards hold one address: one allocation for the usual case.
    result.reserve(cards.size());
    for (const auto& card : cards) {
        for (auto& entry : toPostalContacts(card)) {
            result.push_back(std::move(entry));
        }
    }
    return result;
}

std::vector<stores::PostalContact> toPostalContacts(const LegacyRecord& person)
{
    std::vector<stores::PostalContact> result;
    const Who named = who(person.firstName, person.lastName, person.organization);
    for (const auto& address : person.addresses) {
        // Empty slots are skipped; the remaining entries keep their order.
        if (!address) {
            continue;
        }
        stores::PostalContact entry;
        entry.name = named.name;
        entry.company = named.company;
        setStreet(entry, address->street.value_or(""));
        entry.city = address->city.value_or("");
        entry.state = address->state.value_or("");
        entry.zip = address->zip.value_or("");
        // Missing parts become empty text, except the region code, which falls back to "US" before
        // upper-casing.
        entry.country = upperCode(address->countryCode.value_or("US"));
        entry.label = address->label;
        entry.phone = person.firstPhone;
        entry.email = person.firstEmail;
        result.push_back(std::move(entry));
    }
    return result;
}

} // namespace postwick::contacts
