/*
 * Turns the bytes of a vCard file into contacts. parse cuts the bytes into physical lines for a
 * Reader, which joins folded and soft-broken lines into logical lines and finishes each one when
 * the next begins. A finished line becomes a Property whose value is decoded (quoted-printable,
 * then charset to UTF-8) and handed to the open Card, and END:VCARD turns that Card into a
 * SourceContact. The cards of one file share the Reader's CountryCodes cache. Only a missing
 * BEGIN:VCARD or END:VCARD raises an error; lines that are not understood are dropped.
 */
#include "core/contacts/VCardParser.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <map>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include <unicode/unistr.h>

#include "core/Error.h"
#include "core/shipping/CountryCode.h"
#include "core/text/Case.h"
#include "core/text/RegionNames.h"
#include "core/text/Trim.h"

namespace postwick::contacts {

namespace {

// Windows-1252's characters for the bytes 0x80–0x9F (its five holes stay C1 controls).
constexpr std::array<char16_t, 32> kCp1252High{
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Writes one code point as UTF-8 in one to three bytes. Every caller here passes a value below
// 0x10000 (a table entry or a byte), so no four-byte form is needed. Example: 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    }
    else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string fromWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size() * 2);
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        if (b < 0x80) {
            out += byte;
        }
        else if (b < 0xA0) {
            // Bytes 0x80 to 0x9F index the table from 0, so 0x80 reads entry 0.
            appendUtf8(out, kCp1252High[b - 0x80]);
        }
        else {
            appendUtf8(out, b);
        }
    }
    return out;
}

bool isUtf8(std::string_view bytes)
{
    std::size_t i = 0;
    while (i < bytes.size()) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        // The lead byte gives the sequence length and its payload bits. A stray continuation byte
        // (10xxxxxx) or a byte from 0xF8 up is rejected.
        std::size_t length = 0;
        char32_t c = 0;
        if ((b & 0xE0) == 0xC0) {
            length = 2;
            c = b & 0x1F;
        }
        else if ((b & 0xF0) == 0xE0) {
            length = 3;
            c = b & 0x0F;
        }
        else if ((b & 0xF8) == 0xF0) {
            length = 4;
            c = b & 0x07;
        }
        else {
            return false;
        }
        if (i + length > bytes.size()) {
            return false;
        }
        // Each continuation byte must be 10xxxxxx and adds six bits. Example: C3 A9 gives 0x03,
        // then (0x03 << 6) | 0x29 = 0xE9.
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(bytes[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            c = (c << 6) | (next & 0x3F);
        }
        // Overlong forms, surrogates and values past Unicode are not UTF-8.
        static constexpr std::array<char32_t, 5> kSmallest{0, 0, 0x80, 0x800, 0x10000};
        // kSmallest is indexed by length, so C0 80 decodes to 0, which is below 0x80 and refused
        // as overlong.
        if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += length;
    }
    return true;
}

std::string toUtf8(std::string_view bytes, const std::string& charset)
{
    const std::string lowered = text::asciiLower(charset);
    // A named charset other than UTF-8 goes to ICU first. If ICU leaves the string bogus, the
    // bytes fall through to the same handling as unlabelled ones.
    if (!lowered.empty() && lowered != "utf-8" && lowered != "utf8") {
        const icu::UnicodeString decoded(bytes.data(), static_cast<int32_t>(bytes.size()), charset.c_str());
        if (!decoded.isBogus()) {
            std::string out;
            decoded.toUTF8String(out);
            return out;
        }
    }
    // Without a usable charset, valid UTF-8 is kept as it is and anything else is read as
    // Windows-1252, which turns every byte into a character.
    if (isUtf8(bytes)) {
        return std::string(bytes);
    }
    return fromWindows1252(bytes);
}

std::string_view blanksTrimmed(std::string_view text)
{
    // Only spaces and tabs are trimmed, and an all-blank line becomes empty.
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

std::string decodeQuotedPrintable(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An escape needs two characters after the '=', and a bad or cut-off one is copied as
        // typed. Example: "=C3=A9" gives the bytes C3 A9, while "=G1" stays "=G1".
        if (value[i] == '=' && i + 2 < value.size()) {
            const int high = hexValue(value[i + 1]);
            const int low = hexValue(value[i + 2]);
            if (high >= 0 && low >= 0) {
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// Splits at the separator where it is not escaped with a backslash; the pieces keep their escapes.
std::vector<std::string_view> splitUnescaped(std::string_view value, char separator)
{
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // A backslash makes the loop step over the next character, so an escaped separator never
        // splits. Example: "a\;b;c" split at ';' gives "a\;b" and "c". An empty value gives one
        // empty piece.
        if (value[i] == '\\') {
            ++i;
        }
        else if (value[i] == separator) {
            pieces.push_back(value.substr(start, i - start));
            start = i + 1;
        }
    }
    pieces.push_back(value.substr(start));
    return pieces;
}

std::string unescaped(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[i + 1];
        switch (next) {
        case 'n':
        case 'N':
            out += '\n';
            break;
        case ',':
        case ';':
        case '\\':
            out += next;
            break;
        default:
            // Not an escape of the format: the backslash is text.
            out += '\\';
            out += next;
            break;
        }
        ++i;
    }
    return out;
}

std::vector<std::string> components(std::string_view value)
{
    std::vector<std::string> parts;
    // Splitting comes before unescaping, so an escaped ';' stays inside its component. Example:
    // "A;B\;C;;;" gives "A", "B;C" and three empty parts.
    for (const auto piece : splitUnescaped(value, ';')) {
        parts.push_back(unescaped(piece));
    }
    return parts;
}

std::string component(const std::vector<std::string>& parts, std::size_t index)
{
    return index < parts.size() ? parts[index] : std::string{};
}

// The position of the first character outside double quotes, or npos.
std::size_t findOutsideQuotes(std::string_view text, char wanted, std::size_t from = 0)
{
    // Each double quote toggles the quoted state, so a ':' or ';' inside a quoted parameter value
    // is passed over.
    bool quoted = false;
    for (std::size_t i = from; i < text.size(); ++i) {
        if (text[i] == '"') {
            quoted = !quoted;
        }
        else if (text[i] == wanted && !quoted) {
            return i;
        }
    }
    return std::string_view::npos;
}

// One logical line split into its parts. rawValue views the Reader's pending line and is valid
// only until that line is replaced.
struct Property {
    std::string group;              // lower case
    std::string name;               // upper case
    std::vector<std::string> types; // lower case, in order
    std::string encoding;           // upper case
    std::string charset;
    std::string_view rawValue;
};

std::string unquoted(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        return std::string(text.substr(1, text.size() - 2));
    }
    return std::string(text);
}

std::optional<Property> parseProperty(std::string_view line)
{
    // The first unquoted colon ends the head, and a line without one is not a property.
    const std::size_t colon = findOutsideQuotes(line, ':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    Property property;
    property.rawValue = line.substr(colon + 1);
    const std::string_view head = line.substr(0, colon);
    std::size_t start = 0;
    bool first = true;
    // The head is cut at unquoted semicolons. The last piece ends at the head's end, after which
    // start passes the size and the loop stops. Example: "item1.ADR;TYPE=home,pref" gives group
    // "item1", name "ADR" and the types "home" and "pref".
    while (start <= head.size()) {
        const std::size_t end = std::min(findOutsideQuotes(head, ';', start), head.size());
        const std::string_view piece = head.substr(start, end - start);
        if (first) {
            const std::size_t dot = piece.find('.');
            if (dot != std::string_view::npos) {
                property.group = text::asciiLower(piece.substr(0, dot));
                property.name = text::asciiUpper(piece.substr(dot + 1));
            }
            else {
                property.name = text::asciiUpper(piece);
            }
            first = false;
        }
        else if (!piece.empty()) {
            // Of the parameters that carry a value, only TYPE, ENCODING and CHARSET are used;
            // others, such as PREF, are ignored.
            const std::size_t equals = piece.find('=');
            const std::string key = text::asciiUpper(piece.substr(0, equals));
            const std::string value =
                equals == std::string_view::npos ? std::string{} : unquoted(piece.substr(equals + 1));
            if (equals == std::string_view::npos) {
                // vCard 2.1 names types and encodings bare: ADR;HOME;QUOTED-PRINTABLE:
                if (key == "QUOTED-PRINTABLE" || key == "BASE64" || key == "8BIT" || key == "7BIT") {
                    property.encoding = key;
                }
                else {
                    property.types.push_back(text::asciiLower(key));
                }
            }
            else if (key == "TYPE") {
                // The list is unquoted as a whole and then item by item, so TYPE="home,work" and
                // TYPE=home,"work" both give two types.
                for (const auto type : splitUnescaped(value, ',')) {
                    property.types.push_back(text::asciiLower(unquoted(type)));
                }
            }
            else if (key == "ENCODING") {
                property.encoding = text::asciiUpper(value);
            }
            else if (key == "CHARSET") {
                property.charset = value;
            }
        }
        start = end + 1;
    }
    return property;
}

// Whether a line's parameters name quoted-printable; nothing while its head has no colon yet.
std::optional<bool> isQuotedPrintable(std::string_view line)
{
    const std::size_t colon = findOutsideQuotes(line, ':');
    if (colon == std::string_view::npos) {
        return std::nullopt;
    }
    // The whole head is searched in upper case, so QUOTED-PRINTABLE counts both as a bare
    // parameter and as an ENCODING value.
    return text::asciiUpper(line.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
}

// Drops the CR of every CRLF in one pass: a quoted-printable value may carry its own line
// breaks as CRLF, thousands of them in a long note.
void dropCrBeforeLf(std::string& value)
{
    // kept trails i, so characters shift left in place. A CR that is not followed by LF stays.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '\r' && i + 1 < value.size() && value[i + 1] == '\n') {
            continue;
        }
        value[kept++] = value[i];
    }
    value.resize(kept);
}

// "_$!<Home>!$_" is how a standard label is stored; it reads "home".
std::string labelText(const std::string& stored)
{
    constexpr std::string_view open = "_$!<";
    constexpr std::string_view close = ">!$_";
    // The text must be longer than both markers together, so "_$!<>!$_" is kept as it is.
    if (stored.size() > open.size() + close.size() && stored.starts_with(open) && stored.ends_with(close)) {
        return text::lower(stored.substr(open.size(), stored.size() - open.size() - close.size()));
    }
    return stored;
}

bool isKnownRegion(const std::string& code)
{
    static const std::unordered_set<std::string> codes = [] {
        std::unordered_set<std::string> all;
        for (const auto& [regionCode, name] : text::englishRegionNames()) {
            all.insert(regionCode);
        }
        return all;
    }();
    return codes.contains(code);
}

// The region codes of the country names in one file, each name looked up once: a file of
// thousands of cards names few countries.
class CountryCodes {
public:
    [[nodiscard]] const std::string& codeOf(const std::string& country)
    {
        const auto found = m_codes.find(country);
        if (found != m_codes.end()) {
            return found->second;
        }
        // A name that the lookup does not turn into a known region code is stored as empty, so it
        // is not looked up again either.
        std::string code = shipping::CountryCode::alpha2(country);
        if (!isKnownRegion(code)) {
            code.clear();
        }
        // Elements of an unordered_map do not move on rehash, so the returned reference stays
        // valid while later countries are added.
        return m_codes.emplace(country, std::move(code)).first->second;
    }

private:
    std::unordered_map<std::string, std::string> m_codes;
};

// One ADR together with its group, which links it to the same group's X-ABLabel and X-ABADR.
struct CardAddress {
    std::string group;
    std::vector<std::string> parts; // PO box, extended, street, locality, region, code, country
    std::vector<std::string> types;
};

// Collects one card's properties as they come and builds the contact only at END:VCARD, so
// X-ABLabel and X-ABADR lines may come before or after their ADR. Properties it does not name are
// ignored, and for a repeated N, FN, ORG or UID the last one wins.
class Card {
public:
    explicit Card(CountryCodes& countries)
        : m_countries(&countries)
    {
    }

    void add(const Property& property, const std::string& value)
    {
        const std::string& name = property.name;
        if (name == "N") {
            m_n = components(value);
        }
        else if (name == "FN") {
            m_fn = unescaped(value);
        }
        else if (name == "ORG") {
            m_org = component(components(value), 0);
        }
        else if (name == "UID") {
            m_uid = unescaped(value);
        }
        else if (name == "ADR") {
            m_addresses.push_back({property.group, components(value), property.types});
        }
        else if (name == "TEL") {
            std::string number = unescaped(value);
            // A number may be written as a tel: URI, and the scheme is dropped in any letter case,
            // so "TEL:+1 555" keeps "+1 555".
            if (text::asciiLower(std::string_view(number).substr(0, 4)) == "tel:") {
                number.erase(0, 4);
            }
            m_phones.push_back(std::move(number));
        }
        else if (name == "EMAIL") {
            m_emails.push_back(unescaped(value));
        }
        else if (name == "X-ABLABEL" && !property.group.empty()) {
            // Labels and countries are kept per group and only for grouped lines. A later line of
            // the same group replaces an earlier one.
            m_groupLabels[property.group] = unescaped(value);
        }
        else if (name == "X-ABADR" && !property.group.empty()) {
            m_groupCountries[property.group] = unescaped(value);
        }
    }

    [[nodiscard]] SourceContact contact() const
    {
        SourceContact contact;
        contact.uid = m_uid;
        // N lists the family name first and the given name second.
        contact.familyName = component(m_n, 0);
        contact.givenName = component(m_n, 1);
        contact.organizationName = m_org;
        // With no name in N, FN becomes the given name unless it repeats the organization. A card
        // with FN "Acme" and ORG "Acme" therefore keeps an empty given name.
        if (contact.givenName.empty() && contact.familyName.empty()) {
            const std::string fn = text::trimmed(m_fn);
            if (fn != text::trimmed(m_org)) {
                contact.givenName = fn;
            }
        }
        for (const auto& address : m_addresses) {
            contact.postalAddresses.push_back(postalAddress(address));
        }
        contact.phoneNumbers = m_phones;
        contact.emailAddresses = m_emails;
        return contact;
    }

private:
    [[nodiscard]] SourcePostalAddress postalAddress(const CardAddress& address) const
    {
        SourcePostalAddress result;
        std::string street;
        // The street lines run street, extended address, PO box, and empty ones are skipped.
        // Example: PO box "Box 5", extended "Flat 2" and street "1 Main St" give "1 Main St\nFlat
        // 2\nBox 5".
        for (const std::size_t index : {2U, 1U, 0U}) {
            const std::string part = component(address.parts, index);
            if (part.empty()) {
                continue;
            }
            if (!street.empty()) {
                street += '\n';
            }
            street += part;
        }
        result.street = std::move(street);
        result.city = component(address.parts, 3);
        result.state = component(address.parts, 4);
        result.postalCode = component(address.parts, 5);
        // A region code in the group's X-ABADR wins over the country name component.
        result.isoCountryCode = groupRegion(address.group);
        if (result.isoCountryCode.empty()) {
            result.isoCountryCode = m_countries->codeOf(component(address.parts, 6));
        }
        // The group's X-ABLabel wins. Otherwise the label is the first of home, work or other
        // among the types, so "pref" or "postal" never becomes the label.
        if (const auto found = m_groupLabels.find(address.group);
            !address.group.empty() && found != m_groupLabels.end()) {
            result.label = labelText(found->second);
        }
        else {
            for (const auto& type : address.types) {
                if (type == "home" || type == "work" || type == "other") {
                    result.label = type;
                    break;
                }
            }
        }
        return result;
    }

    // The group's X-ABADR when it is a region code; some exporters put the whole address there.
    [[nodiscard]] std::string groupRegion(const std::string& group) const
    {
        const auto found = m_groupCountries.find(group);
        if (group.empty() || found == m_groupCountries.end()) {
            return {};
        }
        // Example: " us " becomes "US" and is kept if it is a known region. A whole address
        // written there gives an empty code.
        std::string code = text::asciiUpper(text::trimmed(found->second));
        const bool twoLetters = code.size() == 2 && std::isalpha(static_cast<unsigned char>(code[0])) != 0 &&
                                std::isalpha(static_cast<unsigned char>(code[1])) != 0;
        return twoLetters && isKnownRegion(code) ? code : std::string{};
    }

    CountryCodes* m_countries;
    std::vector<std::string> m_n;
    std::string m_fn;
    std::string m_org;
    std::string m_uid;
    std::vector<CardAddress> m_addresses;
    std::vector<std::string> m_phones;
    std::vector<std::string> m_emails;
    std::map<std::string, std::string> m_groupLabels;
    std::map<std::string, std::string> m_groupCountries;
};

// Receives the physical lines in order and keeps one logical line pending until the next line
// shows it is complete. m_pendingNumber 0 means nothing is pending, which works because parse
// numbers lines from 1. The file name is held by reference, so the caller's string must outlive
// the reader.
class Reader {
public:
    explicit Reader(const std::string& fileName)
        : m_fileName(fileName)
    {
    }

    void line(std::string_view text, std::size_t number)
    {
        if (m_pendingNumber != 0) {
            const bool folded = !text.empty() && (text.front() == ' ' || text.front() == '\t');
            if (folded) {
                // vCard 2.1 keeps the blank that starts a folded line; later versions drop it.
                m_pending += m_version21 ? text : text.substr(1);
                return;
            }
            // A trailing '=' counts as a soft break only once the pending head names
            // quoted-printable. A line ending in '=' before any colon is finished instead.
            if (m_pending.ends_with('=') && pendingIsQuotedPrintable()) {
                // A quoted-printable soft line break: the value goes on in the next line.
                m_pending.pop_back();
                m_pending += text;
                return;
            }
            finish();
        }
        // The pending line is replaced only after finish has used it, since the finished
        // Property's views point into it.
        m_pending.assign(text);
        m_pendingNumber = number;
        // The cached quoted-printable answer belongs to the previous head, so it is cleared for
        // the new one.
        m_pendingQuotedPrintable.reset();
    }

    std::vector<SourceContact> end()
    {
        if (m_pendingNumber != 0) {
            finish();
        }
        // The pending line is flushed first, because the file's last line may be the END:VCARD.
        if (m_card) {
            throw DecodingError(m_fileName + ", line " + std::to_string(m_cardLine) +
                                ": the card that begins here has no END:VCARD.");
        }
        if (!m_sawBegin) {
            throw DecodingError(m_fileName + ", line 1: no BEGIN:VCARD, so this is not a vCard file.");
        }
        return std::move(m_contacts);
    }

private:
    // Decided once a logical line's head is complete, which no later soft break changes: a
    // value of many soft-broken lines after a long parameter list is not scanned again for
    // each of them.
    bool pendingIsQuotedPrintable()
    {
        // An unset cache is filled on each call. isQuotedPrintable leaves it unset while the head
        // has no colon, and that reads as false.
        if (!m_pendingQuotedPrintable) {
            m_pendingQuotedPrintable = isQuotedPrintable(m_pending);
        }
        return m_pendingQuotedPrintable.value_or(false);
    }

    void finish()
    {
        const std::string_view logical = m_pending;
        const std::size_t number = m_pendingNumber;
        m_pendingNumber = 0;
        const std::string_view bare = blanksTrimmed(logical);
        if (text::asciiEqualsIgnoreCase(bare, "BEGIN:VCARD")) {
            // A BEGIN inside an open card is reported at the open card's first line.
            if (m_card) {
                throw DecodingError(m_fileName + ", line " + std::to_string(m_cardLine) +
                                    ": the card that begins here has no END:VCARD.");
            }
            m_card.emplace(m_countries);
            m_cardLine = number;
            m_sawBegin = true;
            // Each card starts as a later version, and its VERSION line decides the folding rule
            // for the lines after it.
            m_version21 = false;
            return;
        }
        if (!m_card) {
            return;
        }
        if (text::asciiEqualsIgnoreCase(bare, "END:VCARD")) {
            m_contacts.push_back(m_card->contact());
            m_card.reset();
            return;
        }
        const auto property = parseProperty(logical);
        if (!property) {
            return;
        }
        if (property->name == "VERSION") {
            m_version21 = blanksTrimmed(property->rawValue) == "2.1";
            return;
        }
        // Base64 values are skipped, under either encoding name, before any decoding.
        if (property->encoding == "BASE64" || property->encoding == "B") {
            return;
        }
        // Quoted-printable is undone first because it encodes bytes in the value's charset.
        // Conversion to UTF-8 comes second, and CRLF pairs are dropped last, since they may come
        // from an encoded =0D=0A.
        const std::string bytes = property->encoding == "QUOTED-PRINTABLE" ? decodeQuotedPrintable(property->rawValue)
                                                                           : std::string(property->rawValue);
        std::string value = toUtf8(bytes, property->charset);
        dropCrBeforeLf(value);
        m_card->add(*property, value);
    }

    const std::string& m_fileName;
    std::string m_pending;
    std::size_t m_pendingNumber = 0;
    std::optional<bool> m_pendingQuotedPrintable;
    CountryCodes m_countries;
    std::optional<Card> m_card;
    std::size_t m_cardLine = 0;
    bool m_sawBegin = false;
    bool m_version21 = false;
    std::vector<SourceContact> m_contacts;
};

} // namespace

std::vector<SourceContact> VCardParser::parse(std::string_view bytes, const std::string& fileName)
{
    // A leading byte-order mark is dropped; otherwise it would join the first line and hide its
    // BEGIN:VCARD.
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        bytes.remove_prefix(3);
    }
    Reader reader(fileName);
    std::size_t number = 0;
    std::size_t start = 0;
    while (start < bytes.size()) {
        // Each LF ends a line. A last line without an LF still counts, and a final LF adds no
        // empty line.
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos) {
            end = bytes.size();
        }
        std::string_view text = bytes.substr(start, end - start);
        // A CRLF file that went through a text-mode copy ends its lines in CR CR LF: any run
        // of CRs before the LF belongs to the line end.
        while (text.ends_with('\r')) {
            text.remove_suffix(1);
        }
        // Numbering from 1 leaves 0 free for the reader's "nothing pending" state.
        reader.line(text, ++number);
        start = end + 1;
    }
    return reader.end();
}

} // namespace postwick::contacts
