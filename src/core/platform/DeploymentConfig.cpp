/*
 * Builds the installation's deployment settings in three steps: built-in defaults, an optional
 * JSON file laid over them, and a final validation. load reads and parses the file, then walks the
 * root object through Overlay. Overlay's typed readers replace a field only when its key is
 * present, and on a wrong type they throw ConfigError naming the file and the dotted key path.
 * Afterwards problems() gathers every remaining issue into one ConfigError, and the two host names
 * are lower-cased last. loadForInstallation takes the file from POSTWICK_CONFIG or the program
 * folder, and returns the defaults when that file does not exist.
 */
#include "core/platform/DeploymentConfig.h"

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include <nlohmann/json.hpp>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/platform/ConfigError.h"
#include "core/platform/UpdatePublicKey.h"
#include "core/platform/UrlRules.h"
#include "core/text/Case.h"

namespace postwick::platform {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Reads the keys of one JSON object into fields that keep their value when a key is absent.
class Overlay final {
public:
    // Holds references to the JSON object and to the file path, so both must outlive it; each
    // Overlay here lives only for one call.
    Overlay(const json& object, std::string keyPrefix, const fs::path& file)
        : m_object(object)
        , m_prefix(std::move(keyPrefix))
        , m_file(file)
    {
    }

    // An absent key leaves the field as it was; any string, including an empty one, replaces it.
    void text(const char* key, std::string& field) const
    {
        if (const json* value = find(key)) {
            if (!value->is_string()) {
                throw wrongType(key, "a text");
            }
            field = value->get<std::string>();
        }
    }

    // A float such as 443.0 is refused, because it is neither integer kind. 3000000000 is unsigned
    // and above INT_MAX, so it is refused too. A negative value such as -5 fits and is left to
    // later checks.
    void integer(const char* key, int& field) const
    {
        if (const json* value = find(key)) {
            const bool fits = value->is_number_unsigned() ? value->get<std::uint64_t>() <= INT_MAX
                              : value->is_number_integer()
                                  ? value->get<std::int64_t>() >= INT_MIN && value->get<std::int64_t>() <= INT_MAX
                                  : false;
            if (!fits) {
                throw wrongType(key, "a whole number");
            }
            field = value->get<int>();
        }
    }

    // A given list replaces the old one whole and is never merged; an empty array clears the
    // field, and a bad item throws before the field changes.
    void textList(const char* key, std::vector<std::string>& field) const
    {
        if (const json* value = find(key)) {
            std::vector<std::string> list;
            if (!value->is_array()) {
                throw wrongType(key, "a list of texts");
            }
            for (const json& item : *value) {
                if (!item.is_string()) {
                    throw wrongType(key, "a list of texts");
                }
                list.push_back(item.get<std::string>());
            }
            field = std::move(list);
        }
    }

    // Calls read(Overlay) for the nested object under key.
    template <typename Read>
    void object(const char* key, Read read) const
    {
        // Nested keys take the parent's name as a prefix, so an error names e.g.
        // seedReturnAddress.city; absent nested keys keep their values.
        if (const json* value = find(key)) {
            if (!value->is_object()) {
                throw wrongType(key, "an object");
            }
            read(Overlay(*value, name(key) + ".", m_file));
        }
    }

    // Calls read(Overlay) for each object of the list under key; the list replaces the old one.
    template <typename Item, typename Read>
    void objectList(const char* key, std::vector<Item>& field, Read read) const
    {
        if (const json* value = find(key)) {
            if (!value->is_array()) {
                throw wrongType(key, "a list of objects");
            }
            std::vector<Item> list;
            for (std::size_t i = 0; i < value->size(); ++i) {
                const json& item = (*value)[i];
                // Item names carry the index, e.g. storeNameConversions[2] for the third item.
                const std::string itemName = name(key) + "[" + std::to_string(i) + "]";
                if (!item.is_object()) {
                    throw ConfigError(where() + "\"" + itemName + "\" must be an object.");
                }
                list.push_back(read(Overlay(item, itemName + ".", m_file)));
            }
            field = std::move(list);
        }
    }

    void require(const char* key) const
    {
        // Only presence is checked here; the read that follows checks the type.
        if (find(key) == nullptr) {
            throw ConfigError(where() + "\"" + name(key) + "\" is missing.");
        }
    }

private:
    [[nodiscard]] const json* find(const char* key) const
    {
        auto it = m_object.find(key);
        return it == m_object.end() ? nullptr : &*it;
    }
    [[nodiscard]] std::string name(const char* key) const { return m_prefix + key; }
    [[nodiscard]] std::string where() const { return "In the configuration file " + m_file.string() + ", "; }
    [[nodiscard]] ConfigError wrongType(const char* key, const char* expected) const
    {
        return ConfigError(where() + "\"" + name(key) + "\" must be " + expected + ".");
    }

    // References, not copies: the object and the file path stay owned by load.
    const json& m_object;
    std::string m_prefix;
    const fs::path& m_file;
};

// A partial address object overrides only the fields it names.
void readAddress(const Overlay& in, ConfiguredAddress& address)
{
    in.text("name", address.name);
    in.text("company", address.company);
    in.text("street1", address.street1);
    in.text("street2", address.street2);
    in.text("city", address.city);
    in.text("state", address.state);
    in.text("zip", address.zip);
    in.text("country", address.country);
    in.text("phone", address.phone);
    in.text("email", address.email);
}

// Accepts only ASCII letters, digits, dots and hyphens, with no leading dot or hyphen:
// staff-1.example passes, while a_b or an empty name fails.
bool isHostName(const std::string& host)
{
    if (host.empty() || host.front() == '.' || host.front() == '-') {
        return false;
    }
    for (const char c : host) {
        const bool allowed =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

bool isUsableRoot(const std::string& url)
{
    return isPermittedUrl(url) && !url.empty() && url.back() == '/' && url.find_first_of("?#") == std::string::npos;
}

// Each conversion item must name both keys, because an item starts empty rather than from a
// default. A given list replaces the default conversions completely.
void readKeys(const Overlay& in, DeploymentConfig& config)
{
    in.text("apiRoot", config.apiRoot);
    in.text("supportContact", config.supportContact);
    in.objectList("storeNameConversions", config.storeNameConversions, [](const Overlay& item) {
        item.require("match");
        item.require("replacement");
        StoreNameConversion conversion;
        item.text("match", conversion.match);
        item.text("replacement", conversion.replacement);
        return conversion;
    });
    in.object("seedReturnAddress", [&](const Overlay& address) { readAddress(address, config.seedReturnAddress); });
    in.text("seedReturnProfileName", config.seedReturnProfileName);
    in.text("invoiceLetterheadTitle", config.invoiceLetterheadTitle);
    in.textList("invoiceLetterheadLines", config.invoiceLetterheadLines);
    in.text("portalHost", config.portalHost);
    in.integer("portalPort", config.portalPort);
    in.text("invoiceShortLinkHost", config.invoiceShortLinkHost);
    in.text("portalCaFile", config.portalCaFile);
    in.text("updateFeedUrl", config.updateFeedUrl);
    in.text("updatePublicKey", config.updatePublicKey);
}

} // namespace

// Built-in values; loadForInstallation also returns them unchecked when no file exists.
DeploymentConfig DeploymentConfig::defaults()
{
    DeploymentConfig config;
    config.apiRoot = "https://api.goshippo.com/";
    config.supportContact = "Dana Whitfield: (555) 010-0100";
    config.storeNameConversions = {
        {"northvaleshop", "NS"},
        {"northvaleauctions", "NA"},
        {"northvalebullion", "NB"},
        {"northvaledirect", "ND"},
    };
    config.seedReturnAddress = {
        .name = "Dana Whitfield",
        .company = "",
        .street1 = "1200 Harbor Point Drive",
        .street2 = "",
        .city = "Wilmington",
        .state = "DE",
        .zip = "19801",
        .country = "US",
        .phone = "302-555-0100",
        .email = "shipping@northvale.example",
    };
    config.seedReturnProfileName = "Wilmington";
    config.invoiceLetterheadTitle = "Northvale";
    config.invoiceLetterheadLines = {
        "1200 Harbor Point Drive", "Wilmington, DE 19801",          "Tel: (302) 555-0100",
        "Fax: (302) 555-0101",     "Email: info@northvale.example", "Web: www.northvale.example",
    };
    config.portalHost = "staff.northvale.example";
    config.portalPort = 443;
    config.invoiceShortLinkHost = "nv.example";
    config.portalCaFile = "";
    config.updateFeedUrl = "";
    config.updatePublicKey = "";
    return config;
}

// Unlike in loadForInstallation, a missing file is an error here, and a read failure is rethrown
// as ConfigError with the same text.
DeploymentConfig DeploymentConfig::load(const fs::path& file)
{
    std::optional<std::string> bytes;
    try {
        bytes = AppPaths::readFile(file);
    }
    catch (const SystemError& error) {
        throw ConfigError(error.what());
    }
    if (!bytes) {
        throw ConfigError("The configuration file " + file.string() + " does not exist.");
    }
    json root;
    try {
        root = json::parse(*bytes);
    }
    catch (const json::exception& error) {
        // Not only syntax: a number beyond a double's range (1e999) is an out_of_range.
        throw ConfigError("The configuration file " + file.string() + " is not valid JSON: " + error.what());
    }
    // An array or a bare value at the top level is refused before any key is read.
    if (!root.is_object()) {
        throw ConfigError("The configuration file " + file.string() + " must hold one JSON object.");
    }

    // Starting from the defaults is what lets every absent key keep its built-in value.
    DeploymentConfig config = defaults();
    try {
        readKeys(Overlay(root, "", file), config);
    }
    catch (const json::exception& error) {
        // The reads check each type first; whatever the library still throws is a bad file too.
        throw ConfigError("The configuration file " + file.string() + " could not be read: " + error.what());
    }
    // Every problem goes into one message, not only the first one found.
    if (const auto found = config.problems(); !found.empty()) {
        std::string text = "In the configuration file " + file.string() + ":";
        for (const auto& problem : found) {
            text += " " + problem;
        }
        throw ConfigError(text);
    }
    // Host names compare case-insensitively, and the web engine reports them in lower case.
    config.portalHost = text::asciiLower(config.portalHost);
    config.invoiceShortLinkHost = text::asciiLower(config.invoiceShortLinkHost);
    return config;
}

DeploymentConfig DeploymentConfig::loadForInstallation(const fs::path& programFolder)
{
    // An empty POSTWICK_CONFIG counts as unset.
    const char* chosen = std::getenv("POSTWICK_CONFIG");
    const fs::path file =
        chosen != nullptr && *chosen != '\0' ? fs::path(chosen) : programFolder / "postwick-config.json";
    std::error_code error;
    // Only a file known not to exist yields the defaults; when its existence cannot be determined,
    // load runs and reports the failure.
    if (!fs::exists(file, error) && !error) {
        return defaults();
    }
    return load(file);
}

// Checks every rule and returns each failure; an empty list means the settings are valid. The
// update feed and the key are optional when empty, while the API root and both host names are
// always required.
std::vector<std::string> DeploymentConfig::problems() const
{
    std::vector<std::string> found;
    if (!isUsableRoot(apiRoot)) {
        found.push_back("\"apiRoot\" (" + apiRoot +
                        ") must be an https address ending in \"/\" (plain http only for this computer).");
    }
    if (!updateFeedUrl.empty() && !isPermittedUrl(updateFeedUrl)) {
        found.push_back("\"updateFeedUrl\" (" + updateFeedUrl +
                        ") must be an https address (plain http only for this computer).");
    }
    if (!updatePublicKey.empty() && !UpdatePublicKey::decode(updatePublicKey)) {
        found.push_back("\"updatePublicKey\" must be an Ed25519 public key in base64 (32 bytes).");
    }
    if (!isHostName(portalHost)) {
        found.push_back("\"portalHost\" (" + portalHost + ") must be a host name.");
    }
    if (portalPort < 1 || portalPort > 65535) {
        found.push_back("\"portalPort\" must be between 1 and 65535.");
    }
    if (!isHostName(invoiceShortLinkHost)) {
        found.push_back("\"invoiceShortLinkHost\" (" + invoiceShortLinkHost + ") must be a host name.");
    }
    // A replacement may be empty; a match may not.
    for (std::size_t i = 0; i < storeNameConversions.size(); ++i) {
        if (storeNameConversions[i].match.empty()) {
            found.push_back("\"storeNameConversions[" + std::to_string(i) + "].match\" must not be empty.");
        }
    }
    return found;
}

// Takes the text before the first colon, or the whole text when there is none, and trims spaces
// and tabs: "  Help Desk : 100" gives "Help Desk", and a blank name gives an empty string.
std::string supportContactName(std::string_view supportContact)
{
    std::string_view name = supportContact.substr(0, supportContact.find(':'));
    const auto first = name.find_first_not_of(" \t");
    if (first == std::string_view::npos) {
        return {};
    }
    // The length runs from the first kept character through the last one, both found in the part
    // before the colon.
    name = name.substr(first, name.find_last_not_of(" \t") + 1 - first);
    return std::string(name);
}

} // namespace postwick::platform
