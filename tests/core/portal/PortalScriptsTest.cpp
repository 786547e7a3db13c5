/*
 * Checks PortalScripts, which builds JavaScript snippets for the portal page. jsonList wraps a
 * string as a one-element JSON array literal, and fillLogin embeds the credentials only through
 * that literal. invoiceReady builds a page-ready test for one invoice number. The checks assert
 * both the decoded value and the absence of raw characters that could end a script block or a line
 * in the page.
 */
#include "core/portal/PortalScripts.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/portal/PortalSite.h"

namespace postwick::portal {
namespace {

// Each list must parse back to exactly its input, while '<', CR, LF, U+2028 and U+2029 never
// appear raw, so jsonList has to escape every one of them.
TEST(PortalScripts, JsonList_HostileText_DecodesToSameTextAndCannotBreakOut)
{
    const std::string hostile[] = {
        "pa\"ss'wo\\rd\nline2</script><script>alert(1)</script>",
        "\"]); alert(1); (\"",
        "tab\there\rcr \u2028ls \u2029ps & <!-- -->",
        "",
        "\xC3\xA9t\xC3\xA9 \xF0\x9F\x93\xA6",
    };
    for (const auto& text : hostile) {
        const std::string list = PortalScripts::jsonList(text);
        EXPECT_EQ(nlohmann::json::parse(list), nlohmann::json::array({text})) << list;
        EXPECT_EQ(list.find('<'), std::string::npos) << list;
        EXPECT_EQ(list.find('\n'), std::string::npos) << list;
        EXPECT_EQ(list.find('\r'), std::string::npos) << list;
        EXPECT_EQ(list.find("\xE2\x80\xA8"), std::string::npos) << list;
        EXPECT_EQ(list.find("\xE2\x80\xA9"), std::string::npos) << list;
    }
}

TEST(PortalScripts, JsonList_InvalidUtf8_EmptyText)
{
    // Text that is not valid UTF-8 is replaced whole by an empty string, not partly kept.
    EXPECT_EQ(PortalScripts::jsonList("ab\xFF\xFE"), "[\"\"]");
}

TEST(PortalScripts, FillLogin_Credentials_OnlyAsJsonLiterals)
{
    const PortalSite site("staff.northvale.example", 8443);
    const std::string password = "q\"uo'te\\back\nline</script>";
    const std::string script = PortalScripts::fillLogin("clerk@northvale.example", password, site);

    // Each credential appears only as its jsonList literal indexed with [0]. The raw password, a
    // raw closing script tag and any newline never appear in the script.
    EXPECT_NE(script.find("pw.value = " + PortalScripts::jsonList(password) + "[0]"), std::string::npos);
    EXPECT_NE(script.find("user.value = " + PortalScripts::jsonList("clerk@northvale.example") + "[0]"),
              std::string::npos);
    EXPECT_EQ(script.find(password), std::string::npos);
    EXPECT_EQ(script.find("</script>"), std::string::npos);
    EXPECT_EQ(script.find('\n'), std::string::npos);
    // Filling is limited to the sign-in page of this portal.
    EXPECT_NE(script.find("location.origin !== [\"https://staff.northvale.example:8443\"][0]"), std::string::npos);
    EXPECT_NE(script.find("location.pathname !== [\"/staff/login.php\"][0]"), std::string::npos);
}

TEST(PortalScripts, InvoiceReady_Digits_ExactTextOtherwiseRefused)
{
    // Only ASCII digit strings are accepted. Empty, mixed, quote-bearing and full-width input
    // throws invalid_argument instead of reaching the script text.
    EXPECT_EQ(PortalScripts::invoiceReady("123456"),
              "document.readyState === 'complete' && location.href.indexOf('id=123456') !== -1");
    for (const char* bad : {"", "12a", "1') !== -1 || alert(1) || ('", "１２３"}) {
        EXPECT_THROW((void)PortalScripts::invoiceReady(bad), std::invalid_argument) << bad;
    }
}

} // namespace
} // namespace postwick::portal
