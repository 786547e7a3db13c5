#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/shipping/ShippoAddress.h"

namespace postwick::platform {
struct DeploymentConfig;
} // namespace postwick::platform

namespace postwick::printing {

// Draws the one-page commercial invoice (US Letter) that goes with an international
// USPS parcel. Keeps no state besides the letterhead; safe to use from any thread.
class CommercialInvoice final {
public:
    // What the invoice shows, filled from the label being made.
    struct Data {
        std::string invoiceNumber;
        shipping::ShippoAddress recipient; // both the Bill To and the Ship To block
        std::string shipVia;
        std::chrono::system_clock::time_point date;
        std::string itemDescription;
        std::string hsCode;
        std::string quantity; // drawn as typed
        double value = 0;     // US dollars
        std::optional<std::string> extraLine;
    };

    // The company's name at the top and the six footer lines (street, city/state/ZIP,
    // telephone, fax, e-mail, web).
    struct Letterhead {
        std::string title;
        std::vector<std::string> lines;
    };

    explicit CommercialInvoice(Letterhead letterhead);
    explicit CommercialInvoice(const platform::DeploymentConfig& config);

    // The PDF bytes of the page, or nothing when no PDF could be made.
    [[nodiscard]] std::optional<std::string> pdf(const Data& data) const;

    // The country line of the address blocks: empty for an empty code and for the US,
    // else the region's name in the current locale, upper-cased (the code itself,
    // upper-cased, when the region is unknown).
    [[nodiscard]] static std::string countryName(std::string_view code);
    // The lines of an address block before wrapping: name, street1, street2,
    // "city state zip", country, phone, with empty ones left out.
    [[nodiscard]] static std::vector<std::string> addressLines(const shipping::ShippoAddress& address);

private:
    Letterhead m_letterhead;
};

} // namespace postwick::printing
