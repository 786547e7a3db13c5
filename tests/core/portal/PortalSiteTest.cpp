/*
 * Checks PortalSite, which holds the portal host and HTTPS port and derives the login, invoice and
 * customer page URLs from them. It also decides whether a PageAddress (scheme, host, port, path
 * and optional query) is an allowed, login, signed-in, invoice or customer page. Every match is
 * exact: the scheme, the host's letter case, the port and the path must equal the configured
 * values, and the query's id must equal the given number. The shared site uses port 443, while
 * sites on 8443 show that port in their URLs and require it when matching.
 */
#include "core/portal/PortalSite.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace postwick::portal {
namespace {

// Port 443 is the HTTPS default, so this site's URLs carry no port.
const PortalSite site("staff.northvale.example", 443);

// Builds an HTTPS address with no query. The port and the sign-in path default so that rows name
// only what differs.
PageAddress https(std::string host, int port = 443, std::string path = "/staff/login.php")
{
    return {"https", std::move(host), port, std::move(path)};
}

TEST(PortalSite, LoginUrl_DefaultPort_LeavesPortOut)
{
    EXPECT_EQ(site.loginUrl(), "https://staff.northvale.example/staff/login.php");
    EXPECT_EQ(PortalSite("staff.northvale.example", 8443).loginUrl(),
              "https://staff.northvale.example:8443/staff/login.php");
}

// Only the portal host over https on its exact port, or about:blank, may be navigated to.
// Subdomains, parent domains, suffixed hosts, other letter case, http even on 443, other ports,
// other about pages, and the file, data and javascript schemes are refused, as is a
// default-constructed address.
TEST(PortalSite, AllowsNavigation_DecisionTable_OnlyPortalAndBlank)
{
    struct Case {
        const char* name;
        PageAddress address;
        bool allowed;
    };
    const Case cases[] = {
        {"portal sign-in page", https("staff.northvale.example"), true},
        {"portal other page", https("staff.northvale.example", 443, "/staff/dashboard.php"), true},
        {"about:blank", {"about", "", -1, "blank"}, true},
        {"other host", https("evil.example"), false},
        {"subdomain", https("x.staff.northvale.example"), false},
        {"parent domain", https("northvale.example"), false},
        {"host as suffix", https("staff.northvale.example.evil.example"), false},
        {"other letter case", https("Staff.Northvale.example"), false},
        {"plain http", {"http", "staff.northvale.example", 80, "/staff/login.php"}, false},
        {"http on 443", {"http", "staff.northvale.example", 443, "/staff/login.php"}, false},
        {"other port", https("staff.northvale.example", 8443), false},
        {"file", {"file", "", -1, "/etc/passwd"}, false},
        {"data", {"data", "", -1, "text/html,<p>x</p>"}, false},
        {"javascript", {"javascript", "", -1, "alert(1)"}, false},
        {"about other", {"about", "", -1, "srcdoc"}, false},
        {"nothing", {}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(site.allowsNavigation(c.address), c.allowed) << c.name;
    }
}

TEST(PortalSite, AllowsNavigation_ConfiguredPort_OnlyThatPort)
{
    const PortalSite custom("staff.northvale.example", 8443);
    EXPECT_TRUE(custom.allowsNavigation(https("staff.northvale.example", 8443)));
    // With 8443 configured, the HTTPS default port 443 no longer counts as the portal.
    EXPECT_FALSE(custom.allowsNavigation(https("staff.northvale.example", 443)));
}

// The login page is the exact sign-in path, and any other path on the portal counts as signed in.
// A trailing slash or an upper-case path is not the login page, and off-portal addresses are
// neither login nor signed-in pages.
TEST(PortalSite, LoginAndSignedInPages_ByPath)
{
    EXPECT_TRUE(site.isLoginPage(https("staff.northvale.example")));
    EXPECT_FALSE(site.isSignedInPage(https("staff.northvale.example")));

    const auto dashboard = https("staff.northvale.example", 443, "/staff/dashboard.php");
    EXPECT_FALSE(site.isLoginPage(dashboard));
    EXPECT_TRUE(site.isSignedInPage(dashboard));

    for (const auto& elsewhere : {https("evil.example", 443, "/staff/dashboard.php"),
                                  PageAddress{"http", "staff.northvale.example", 80, "/staff/login.php"},
                                  https("staff.northvale.example", 443, "/staff/login.php/"),
                                  https("staff.northvale.example", 443, "/STAFF/login.php")}) {
        EXPECT_FALSE(site.isLoginPage(elsewhere)) << elsewhere.host << elsewhere.path;
    }
    EXPECT_FALSE(site.isSignedInPage({"about", "", -1, "blank"}));
    EXPECT_FALSE(site.isSignedInPage(https("evil.example", 443, "/dashboard.php")));
}

TEST(PortalSite, InvoiceAndCustomerPages_ExactAddresses)
{
    EXPECT_EQ(site.invoiceUrl("12345"),
              "https://staff.northvale.example/staff/buyers.php?subcmd=_detail_invoice&id=12345");
    EXPECT_EQ(site.customerUrl("501"),
              "https://staff.northvale.example/staff/users.php?subcmd=_update-customer&id=501");
    // IDs that are not all digits, including the empty one, throw instead of yielding a URL.
    EXPECT_THROW((void)site.invoiceUrl("12a"), std::invalid_argument);
    EXPECT_THROW((void)site.customerUrl(""), std::invalid_argument);

    // Builds the invoice page address with a given query, so rows vary only the query, host or
    // port.
    const auto invoice = [](std::string query, std::string host = "staff.northvale.example", int port = 443) {
        PageAddress address = https(std::move(host), port, "/staff/buyers.php");
        address.query = std::move(query);
        return address;
    };
    struct Case {
        const char* name;
        PageAddress address;
        bool is12345;
    };
    // Query keys match in any order. subcmd must be _detail_invoice and the id must equal the
    // number exactly, so a longer or shorter id fails, a second id that differs fails, and xid
    // does not stand in for id.
    const Case cases[] = {
        {"the page", invoice("subcmd=_detail_invoice&id=12345"), true},
        {"keys in other order", invoice("id=12345&subcmd=_detail_invoice"), true},
        {"longer number", invoice("subcmd=_detail_invoice&id=123456"), false},
        {"shorter number", invoice("subcmd=_detail_invoice&id=1234"), false},
        {"second id differs", invoice("subcmd=_detail_invoice&id=12345&id=1"), false},
        {"other sub-command", invoice("subcmd=_list&id=12345"), false},
        {"no sub-command", invoice("id=12345"), false},
        {"id inside another key", invoice("subcmd=_detail_invoice&xid=12345"), false},
        {"other host", invoice("subcmd=_detail_invoice&id=12345", "evil.example"), false},
        {"other port", invoice("subcmd=_detail_invoice&id=12345", "staff.northvale.example", 8443), false},
        {"other path",
         {"https", "staff.northvale.example", 443, "/staff/users.php", "subcmd=_detail_invoice&id=12345"},
         false},
        {"plain http",
         {"http", "staff.northvale.example", 443, "/staff/buyers.php", "subcmd=_detail_invoice&id=12345"},
         false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(site.isInvoicePage(c.address, "12345"), c.is12345) << c.name;
    }
    // The customer page follows the same exact-id rule, so 5011 is not 501.
    EXPECT_TRUE(site.isCustomerPage(
        {"https", "staff.northvale.example", 443, "/staff/users.php", "subcmd=_update-customer&id=501"}, "501"));
    EXPECT_FALSE(site.isCustomerPage(
        {"https", "staff.northvale.example", 443, "/staff/users.php", "subcmd=_update-customer&id=5011"}, "501"));
}

} // namespace
} // namespace postwick::portal
