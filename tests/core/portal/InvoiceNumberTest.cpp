/*
 * Checks the portal's text parsers and message builders against fixed tables. InvoiceShortLink
 * pulls an invoice number out of scanned or typed text, and CityState splits a combined city field
 * into a city and a state. QuillonInvoice maps review codes to a title and a detail, and
 * QuillonInvoiceError builds each failure message. Each table row goes through the same call, and
 * the row's input is streamed into the failure output so a failing row names itself.
 */
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "core/portal/CityState.h"
#include "core/portal/InvoiceShortLink.h"
#include "core/portal/QuillonInvoice.h"
#include "core/portal/QuillonInvoiceError.h"

namespace postwick::portal {
namespace {

using namespace std::chrono_literals;

TEST(InvoiceShortLink, InvoiceID_ScannedAndTypedTexts)
{
    const InvoiceShortLink link("nv.example");
    struct Case {
        std::string text;
        std::optional<std::string> id;
    };
    const Case cases[] = {
        {"  https://nv.example/i1234567\n", "1234567"},
        {"  HTTPS://NV.EXAMPLE/I1234567\n", "1234567"},
        {"i98765", "98765"},
        {"98765", "98765"},
        {" 98765 ", "98765"},
        {"I98765", std::nullopt},
        {"987", std::nullopt},
        {"i98 765", std::nullopt},
        {"invoice 98765", std::nullopt},
        {"", std::nullopt},
        {"nv.example/i111 then nv.example/i222", "111"},
        {"stray keys nv.example/i4242?x=1", "4242"},
        // The dots of the host match only dots.
        {"nvxexample/i1234", std::nullopt},
        {"nv.example.evil/i1234", std::nullopt},
        // Digits are ASCII: full-width digits are no number, bare or in a link.
        {"\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94", std::nullopt},
        {"nv.example/i\xEF\xBC\x91\xEF\xBC\x92\xEF\xBC\x93\xEF\xBC\x94", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(link.invoiceID(c.text), c.id) << c.text;
    }
    // foundIn matches the host in any letter case even when other characters surround it, but a
    // link with no digits after the prefix does not count.
    EXPECT_TRUE(link.foundIn("xxNV.Example/i1yy"));
    EXPECT_FALSE(link.foundIn("nv.example/i"));
}

// The state part is upper-cased, and US state and territory names become two-letter codes, while
// unknown names such as a province stay as written in upper case. Only the last comma splits, so
// 'Paris, TX, USA' keeps 'Paris, TX' as the city. Without a comma the whole text is the city and
// the state is empty. Blanks and tabs around both parts are trimmed.
TEST(CityState, Split_PortalCityField)
{
    struct Case {
        std::string text, city, state;
    };
    const Case cases[] = {
        {"Dallas, TX", "Dallas", "TX"},
        {"Austin, texas", "Austin", "TX"},
        {"Saint Louis, mo", "Saint Louis", "MO"},
        {"Washington, District of Columbia", "Washington", "DC"},
        {"St. Thomas, U.S. Virgin Islands", "St. Thomas", "VI"},
        {"St. Thomas, Virgin Islands", "St. Thomas", "VIRGIN ISLANDS"},
        {"Toronto, Ontario", "Toronto", "ONTARIO"},
        {"London", "London", ""},
        {"Paris, TX, USA", "Paris, TX", "USA"},
        {"", "", ""},
        {"\tReno ,\tnevada ", "Reno", "NV"},
    };
    for (const auto& c : cases) {
        const CityState split = CityState::split(c.text);
        EXPECT_EQ(split.city, c.city) << c.text;
        EXPECT_EQ(split.state, c.state) << c.text;
    }
}

// The table holds exactly two codes, looked up by exact upper-case key. The lower-case form is
// absent, so callers must upper-case a code before looking it up.
TEST(QuillonInvoice, CodeMeanings_ExactUpperCaseCodes)
{
    const auto& meanings = QuillonInvoice::codeMeanings();
    ASSERT_EQ(meanings.size(), 2u);
    EXPECT_EQ(meanings.at("2AC14").title, "2 Address Changes in 14 Days");
    EXPECT_EQ(meanings.at("2AC14").detail, "The customer's address has been changed twice within a two-week span.");
    EXPECT_EQ(meanings.at("ARC14").title, "Address Revision Check (14 Days)");
    EXPECT_EQ(meanings.at("ARC14").detail,
              "The shipping address was changed within 14 days before or after this invoice was generated.");
    EXPECT_EQ(meanings.count("arc14"), 0u);
}

// badCode quotes its input untrimmed. The timeout text renders the duration passed in, so 45s
// reads '45 seconds' and 1500ms reads '1.5 seconds'.
TEST(QuillonInvoiceError, Descriptions)
{
    EXPECT_STREQ(QuillonInvoiceError::badCode(" hello ").what(),
                 "\" hello \" doesn't look like an invoice QR code or number.");
    EXPECT_STREQ(QuillonInvoiceError::timeout("12345", 45s).what(),
                 "Quillon is responding slowly — invoice 12345 didn't load after 45 seconds. Try again in a moment.");
    // The text names the limit in force.
    EXPECT_STREQ(QuillonInvoiceError::timeout("7", 1500ms).what(),
                 "Quillon is responding slowly — invoice 7 didn't load after 1.5 seconds. Try again in a moment.");
    EXPECT_STREQ(QuillonInvoiceError::noBuyer("12345").what(),
                 "Invoice 12345 loaded but no buyer details were found on the page.");
    EXPECT_STREQ(QuillonInvoiceError::unreachable().what(), "Can't reach quillon — connect to the VPN and try again.");
    EXPECT_STREQ(QuillonInvoiceError::notSignedIn().what(),
                 "The quillon session has expired — sign out of Postwick and sign back in.");
}

} // namespace
} // namespace postwick::portal
