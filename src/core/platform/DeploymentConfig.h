#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace postwick::platform {

// A postal address as the installation configures it (the seed return address).
struct ConfiguredAddress {
    std::string name, company, street1, street2, city, state, zip, country, phone, email;
    bool operator==(const ConfiguredAddress&) const = default;
};

// One conversion of the company-name shortening: text containing `match` becomes `replacement`.
struct StoreNameConversion {
    std::string match;
    std::string replacement;
    bool operator==(const StoreNameConversion&) const = default;
};

// What the installation decides, read from a JSON file over compiled-in defaults.
// The file comes from $POSTWICK_CONFIG, else "postwick-config.json" beside the program.
// Its keys are the field names below; every key is optional, a nested object overlays
// the default field by field, a list replaces the default list.
struct DeploymentConfig {
    std::string apiRoot;        // carrier API root, https (http only for loopback), ends with "/"
    std::string supportContact; // who the error texts tell the user to contact
    std::vector<StoreNameConversion> storeNameConversions; // four online-store conversions
    ConfiguredAddress seedReturnAddress;
    std::string seedReturnProfileName;
    std::string invoiceLetterheadTitle;
    std::vector<std::string> invoiceLetterheadLines; // six lines
    std::string portalHost;                          // staff portal host name
    int portalPort = 443;
    std::string invoiceShortLinkHost;
    std::string portalCaFile; // extra CA file trusted for the portal, empty for none
    std::string updateFeedUrl;
    std::string updatePublicKey; // Ed25519 public key, base64

    // The compiled-in defaults.
    [[nodiscard]] static DeploymentConfig defaults();
    // Defaults overlaid by the file's keys. Throws ConfigError (a postwick::Error)
    // naming the key for a value of the wrong type or an unusable API root.
    [[nodiscard]] static DeploymentConfig load(const std::filesystem::path& file);
    // load() from the path the environment or the program's folder gives; a missing file gives the defaults.
    [[nodiscard]] static DeploymentConfig loadForInstallation(const std::filesystem::path& programFolder);

    // Problems a user should hear of at start (e.g. an API root that is not https). Empty when usable.
    [[nodiscard]] std::vector<std::string> problems() const;

    bool operator==(const DeploymentConfig&) const = default;
};

// The support contact's name: the text before its first ":" ("Dana Whitfield: (555) 010-0100"),
// without the blanks around it.
[[nodiscard]] std::string supportContactName(std::string_view supportContact);

} // namespace postwick::platform
