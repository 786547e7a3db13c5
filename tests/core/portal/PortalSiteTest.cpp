#include "core/portal/PortalSite.h"

#include <gtest/gtest.h>

namespace postwick::portal {
namespace {

const PortalSite site("staff.northvale.example", 443);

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
    EXPECT_FALSE(custom.allowsNavigation(https("staff.northvale.example", 443)));
}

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

} // namespace
} // namespace postwick::portal
