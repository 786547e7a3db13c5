#pragma once

#include <span>
#include <string>
#include <string_view>

#include "core/platform/DeploymentConfig.h"
#include "core/portal/QuillonInvoice.h"

namespace postwick::portal {

// The invoice page as the scrape script read it, mapped into an invoice. The company is
// settled here unless it has to come from the buyer's customer page.
struct InvoiceScrape {
    QuillonInvoice invoice;
    // Non-empty when the page has no "Company Name" line but links the buyer's profile:
    // the company is read from that customer page (ASCII digits only).
    std::string customerProfileID;

    // The script that reads an invoice page; its value is one JSON text.
    [[nodiscard]] static std::string_view script();

    // Maps the script's JSON. Throws QuillonInvoiceError::noBuyer when it is not an object
    // with a non-empty "fields" object of texts holding a non-empty "Name".
    [[nodiscard]] static InvoiceScrape read(const std::string& invoiceID, std::string_view json,
                                            std::span<const platform::StoreNameConversion> storeNames);

    // The company as the customer page's field gives it.
    [[nodiscard]] static std::string companyFromCustomerPage(std::string_view value,
                                                             std::span<const platform::StoreNameConversion> storeNames);
};

} // namespace postwick::portal
