#pragma once

#include <string>
#include <string_view>

#include "core/portal/PageAddress.h"

namespace postwick::platform {
struct DeploymentConfig;
}

namespace postwick::portal {

// Where the staff portal lives and which page addresses belong to it.
class PortalSite final {
public:
    static constexpr const char* LoginPath = "/staff/login.php";
    static constexpr const char* InvoicePath = "/staff/buyers.php";
    static constexpr const char* CustomerPath = "/staff/users.php";

    PortalSite(std::string host, int port);
    [[nodiscard]] static PortalSite fromConfig(const platform::DeploymentConfig& config);

    [[nodiscard]] const std::string& host() const noexcept { return m_host; }
    [[nodiscard]] int port() const noexcept { return m_port; }
    // "https://" + host, plus ":" + port when it is not 443 (as a page's location.origin reads).
    [[nodiscard]] std::string origin() const;
    // The sign-in page: origin + "/staff/login.php".
    [[nodiscard]] std::string loginUrl() const;

    // An id that may go into a portal address: one or more ASCII digits, nothing else.
    [[nodiscard]] static bool isPortalId(std::string_view text) noexcept;

    // An invoice's page; the number is ASCII digits (std::invalid_argument otherwise).
    [[nodiscard]] std::string invoiceUrl(const std::string& invoiceNumber) const;
    // A customer's profile page; the id is ASCII digits (std::invalid_argument otherwise).
    [[nodiscard]] std::string customerUrl(const std::string& profileID) const;

    // The web view may go only to https on exactly the portal host and port, or to about:blank.
    [[nodiscard]] bool allowsNavigation(const PageAddress& address) const;
    // The sign-in page itself (scheme, host, port and path; the query does not matter).
    [[nodiscard]] bool isLoginPage(const PageAddress& address) const;
    // A portal page other than the sign-in page: the only place a sign-in can have succeeded.
    [[nodiscard]] bool isSignedInPage(const PageAddress& address) const;
    // Any page of the portal: https on exactly its host and port.
    [[nodiscard]] bool isPortalPage(const PageAddress& address) const;
    // Exactly that invoice's page: the invoice path with subcmd=_detail_invoice and every
    // id equal to the number (at least one).
    [[nodiscard]] bool isInvoicePage(const PageAddress& address, const std::string& invoiceNumber) const;
    // Exactly that customer's profile page, by the same rule.
    [[nodiscard]] bool isCustomerPage(const PageAddress& address, const std::string& profileID) const;

private:
    std::string m_host;
    int m_port;
};

} // namespace postwick::portal
