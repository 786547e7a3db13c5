/*
 * Checks InvoiceScrape::read, which turns the JSON text returned by a portal page script into a
 * QuillonInvoice plus a customer profile ID to visit next. It also checks companyFromCustomerPage,
 * which cleans the company text read from that customer page. The helpers build the JSON with
 * nlohmann::json, dump it, and feed the text through read with invoice number 12345 and no
 * store-name conversions. The cases cover trimming, dash and placeholder rules, country codes,
 * address splitting, line-break folding, tolerance of oddly shaped values, and the NoBuyer error
 * when no usable buyer is found.
 */
#include "core/portal/InvoiceScrape.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/portal/QuillonInvoiceError.h"
#include "core/shipping/CompanySanitizer.h"

namespace postwick::portal {
namespace {

using Json = nlohmann::json;

// With an empty conversion list, CompanySanitizer applies only its own rules.
const std::vector<platform::StoreNameConversion> NoConversions;

InvoiceScrape read(const Json& json)
{
    // The JSON is dumped to text first, so read is exercised on the same string form a page script
    // hands back.
    return InvoiceScrape::read("12345", json.dump(), NoConversions);
}

// A page read with a buyer and whatever else the case adds.
Json page(Json fields, Json extra = Json::object())
{
    // update merges the top-level keys of extra over this object, so an extra key named fields
    // would replace the buyer fields.
    Json top = {{"fields", std::move(fields)}};
    top.update(extra);
    return top;
}

// On a full page the buyer name also becomes the address name, and City is split by the CityState
// rules. Country 'USA' becomes 'US' and tracking is trimmed. Codes is split on commas and slashes,
// each piece is trimmed and upper-cased, and the lone dash piece is dropped.
TEST(InvoiceScrape, Read_FullPage_MapsEveryField)
{
    const Json json = page({{"Name", "Ada Lovelace"},
                            {"Email", "ada@example.com"},
                            {"Address", "12 Crescent Road"},
                            {"City", "Austin, texas"},
                            {"Zip", "78701"},
                            {"Country", "USA"},
                            {"Phone", "512-555-0100"},
                            {"Company Name", "  Gold Coins Inc.\n"},
                            {"Codes", "arc14, 2ac14 / -"}},
                           {{"items", {{{"title", "1oz Gold Eagle"}, {"qty", "1"}, {"total", "$2,100.00"}}}},
                            {"notes", {{{"text", "Call first"}, {"by", "Jo"}, {"date", "2026-06-01"}}}},
                            {"shipMethod", "USPS Priority"},
                            {"shipCost", "$12.00"},
                            {"tracking", " AB123CD\t"},
                            {"paid", "$2,112.00"},
                            {"profileUserID", "501"}});
    const InvoiceScrape scrape = read(json);
    const QuillonInvoice& invoice = scrape.invoice;
    EXPECT_EQ(invoice.invoiceID, "12345");
    EXPECT_EQ(invoice.buyerName, "Ada Lovelace");
    EXPECT_EQ(invoice.address.name, "Ada Lovelace");
    // Trimmed, then shortened for the label.
    EXPECT_EQ(invoice.address.company, shipping::CompanySanitizer::sanitize("Gold Coins Inc.", NoConversions));
    // This inequality proves the sanitizer changes this name, so the equality above would fail if
    // only the trimmed text were stored.
    EXPECT_NE(invoice.address.company, "Gold Coins Inc.");
    EXPECT_EQ(invoice.address.street1, "12 Crescent Road");
    EXPECT_EQ(invoice.address.street2, "");
    EXPECT_EQ(invoice.address.city, "Austin");
    EXPECT_EQ(invoice.address.state, "TX");
    EXPECT_EQ(invoice.address.zip, "78701");
    EXPECT_EQ(invoice.address.country, "US");
    EXPECT_EQ(invoice.address.phone, "512-555-0100");
    EXPECT_EQ(invoice.address.email, "ada@example.com");
    ASSERT_EQ(invoice.items.size(), 1u);
    EXPECT_EQ(invoice.items[0].title, "1oz Gold Eagle");
    EXPECT_EQ(invoice.items[0].qty, "1");
    EXPECT_EQ(invoice.items[0].total, "$2,100.00");
    // The page gives no item id, yet read fills one in.
    EXPECT_FALSE(invoice.items[0].id.empty());
    ASSERT_EQ(invoice.notes.size(), 1u);
    EXPECT_EQ(invoice.notes[0].text, "Call first");
    EXPECT_EQ(invoice.notes[0].by, "Jo");
    EXPECT_EQ(invoice.notes[0].date, "2026-06-01");
    EXPECT_EQ(invoice.shipMethod, "USPS Priority");
    EXPECT_EQ(invoice.shipCost, "$12.00");
    EXPECT_EQ(invoice.tracking, "AB123CD");
    EXPECT_EQ(invoice.paidAmount, "$2,112.00");
    EXPECT_EQ(invoice.codes, (std::vector<std::string>{"ARC14", "2AC14"}));
    // A Company Name line settles the company; no customer page.
    EXPECT_EQ(scrape.customerProfileID, "");
}

// Each row is a field set, optional extra top-level keys and a check on the result. Rows written
// with {} leave extra as a null Json, which the loop turns into an empty object.
TEST(InvoiceScrape, Read_FieldRows)
{
    struct Case {
        const char* name;
        Json fields;
        Json extra;
        std::function<void(const InvoiceScrape&)> check;
    };
    const Json buyer = {{"Name", "Ada"}};
    // Copies the one-field buyer and merges the row's fields over it, so every row still has a
    // name and read does not throw NoBuyer.
    const auto with = [&](Json more) {
        Json fields = buyer;
        fields.update(more);
        return fields;
    };
    const auto tracking = [](const char* value) { return Json{{"tracking", value}}; };
    // The tracking placeholders '-' and 'N/A' and the five-digit value all clear to empty, while a
    // real tracking number is kept. A missing Country defaults to US, an empty one stays empty,
    // and a country name becomes its two-letter code.
    const Case cases[] = {
        {"tracking dash", buyer, tracking("-"), [](const auto& s) { EXPECT_EQ(s.invoice.tracking, ""); }},
        {"tracking N/A", buyer, tracking("N/A"), [](const auto& s) { EXPECT_EQ(s.invoice.tracking, ""); }},
        {"tracking five digits", buyer, tracking("12345"), [](const auto& s) { EXPECT_EQ(s.invoice.tracking, ""); }},
        {"tracking kept", buyer, tracking("AB123CD"), [](const auto& s) { EXPECT_EQ(s.invoice.tracking, "AB123CD"); }},
        {"codes only dashes", with({{"Codes", "--"}}), {}, [](const auto& s) { EXPECT_TRUE(s.invoice.codes.empty()); }},
        {"codes absent", buyer, {}, [](const auto& s) { EXPECT_TRUE(s.invoice.codes.empty()); }},
        {"codes with semicolons",
         with({{"Codes", "arc14;;2ac14\tx"}}),
         {},
         [](const auto& s) {
             // Semicolons split and the empty piece between two of them is dropped. The tab is not
             // a separator, so it survives, upper-cased along with the rest, inside the second
             // code.
             EXPECT_EQ(s.invoice.codes, (std::vector<std::string>{"ARC14", "2AC14\tX"}));
         }},
        {"country absent", buyer, {}, [](const auto& s) { EXPECT_EQ(s.invoice.address.country, "US"); }},
        {"country empty", with({{"Country", ""}}), {}, [](const auto& s) { EXPECT_EQ(s.invoice.address.country, ""); }},
        {"country name",
         with({{"Country", "Germany"}}),
         {},
         [](const auto& s) { EXPECT_EQ(s.invoice.address.country, "DE"); }},
        {"company dash, profile link",
         with({{"Company Name", " - "}}),
         {{"profileUserID", "501"}},
         [](const auto& s) {
             // A dash Company Name still counts as a company line: the company clears and the
             // profile link is not passed on.
             EXPECT_EQ(s.invoice.address.company, "");
             EXPECT_EQ(s.customerProfileID, "");
         }},
        {"company double dash",
         with({{"Company Name", "--"}}),
         {},
         [](const auto& s) { EXPECT_EQ(s.invoice.address.company, ""); }},
        {"no company line, profile link",
         buyer,
         {{"profileUserID", "501"}},
         [](const auto& s) {
             // With no company line at all, the profile user ID is passed out so the caller can
             // read the company from the customer page.
             EXPECT_EQ(s.invoice.address.company, "");
             EXPECT_EQ(s.customerProfileID, "501");
         }},
        {"no company line, no profile", buyer, {}, [](const auto& s) { EXPECT_EQ(s.customerProfileID, ""); }},
        {"profile id not ASCII digits",
         buyer,
         {{"profileUserID", "5\xD9\xA1"}},
         [](const auto& s) { EXPECT_EQ(s.customerProfileID, ""); }},
        {"multi-line address and city",
         with({{"Address", "1 Main St \n\nSuite 5"}, {"City", "Dallas,\r\nTX"}}),
         {},
         [](const auto& s) {
             // Address lines join with ', ' and the blank line between them collapses. The CRLF in
             // City folds to one space, leaving 'Dallas, TX' for the comma split.
             EXPECT_EQ(s.invoice.address.street1, "1 Main St, Suite 5");
             EXPECT_EQ(s.invoice.address.city, "Dallas");
             EXPECT_EQ(s.invoice.address.state, "TX");
         }},
        {"long street split",
         with({{"Address", std::string(45, 'a') + " Boulevard Of Long Names"}}),
         {},
         [](const auto& s) {
             // The street is split at a space, so street1 keeps the leading 45 letters and the
             // rest moves to street2.
             EXPECT_EQ(s.invoice.address.street1, std::string(45, 'a'));
             EXPECT_EQ(s.invoice.address.street2, "Boulevard Of Long Names");
         }},
        {"items and notes of another shape",
         buyer,
         {{"items", {{{"title", "A"}}, "B"}}, {"notes", {{"text", 5}}}, {"shipMethod", 3}, {"paid", nullptr}},
         [](const auto& s) {
             // An items list whose entries are not all objects is dropped whole, as is a notes
             // value that is not a list. Non-string scalars such as 3 or null become empty
             // strings.
             EXPECT_TRUE(s.invoice.items.empty());
             EXPECT_TRUE(s.invoice.notes.empty());
             EXPECT_EQ(s.invoice.shipMethod, "");
             EXPECT_EQ(s.invoice.paidAmount, "");
         }},
        {"members missing in items and notes",
         buyer,
         {{"items", {Json::object()}}, {"notes", {{{"text", "n"}}}}},
         [](const auto& s) {
             // Members missing from an object entry read as empty strings, and the entry itself is
             // kept.
             ASSERT_EQ(s.invoice.items.size(), 1u);
             EXPECT_EQ(s.invoice.items[0].title, "");
             ASSERT_EQ(s.invoice.notes.size(), 1u);
             EXPECT_EQ(s.invoice.notes[0].by, "");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.check(read(page(c.fields, c.extra.is_null() ? Json::object() : c.extra)));
    }
}

// Each run of line breaks in a field, with the blanks around it, becomes one space (", " in
// the Address); blanks without a line break stay as they are, however many there are.
TEST(InvoiceScrape, Read_LineBreakRunsInFields)
{
    // Runs this long are kept verbatim when no break is among them, and collapse together with a
    // break into one separator when one is.
    const std::string blanks(200'000, ' ');
    const std::string tabs(200'000, '\t');
    // Folding covers CR, LF, CRLF, vertical tab, form feed and the Unicode next-line, line and
    // paragraph separators. A no-break space is not a blank, so it stays and only the newline
    // after it becomes a space. Runs at either end fold to one space rather than vanish, so ' \n a
    // \t\n' becomes ' a '.
    const struct {
        const char* what;
        std::string value;
        std::string expected;
    } cases[] = {
        {"blanks only", "a \t b", "a \t b"},
        {"break between blanks", "a \t\n\t b", "a b"},
        {"blank lines, CRLF", "a\r\n\r\n  \n\tb", "a b"},
        {"lone CR", "a\rb", "a b"},
        {"vertical tab and form feed",
         "a\x0b\x0c"
         "b",
         "a b"},
        {"next line, line and paragraph separators",
         "a\xc2\x85"
         "b \xe2\x80\xa8 c\xe2\x80\xa9"
         "d",
         "a b c d"},
        {"no-break space is no blank", "a\xc2\xa0\nb", "a\xc2\xa0 b"},
        {"at both ends", " \n a \t\n", " a "},
        {"a break alone", "\n", " "},
        {"several runs", "a\nb \n c\t\r\n\td", "a b c d"},
        {"long run of blanks, no break", "a" + blanks + "b", "a" + blanks + "b"},
        {"long run of blanks at the end", "a" + blanks, "a" + blanks},
        {"long run of tabs, no break", "a" + tabs + "b", "a" + tabs + "b"},
        {"long run of blanks, then a break", "a" + blanks + "\n" + blanks + "b", "a b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Phone shows the plain single-space folding; Address would use ', ' instead.
        EXPECT_EQ(read(page({{"Name", "Ada"}, {"Phone", c.value}})).invoice.address.phone, c.expected);
    }
    // In Address the same folding gives ', ', even with long blank runs on both sides of a CRLF.
    EXPECT_EQ(read(page({{"Name", "Ada"}, {"Address", "1 Main St" + blanks + "\r\n" + blanks + "Suite 5"}}))
                  .invoice.address.street1,
              "1 Main St, Suite 5");
}

// Each text must throw NoBuyer: unparsable text, a non-object top level, missing or non-object
// fields, a non-string or empty Name, an email without a name, or a non-string value in any field,
// even Zip beside a good name.
TEST(InvoiceScrape, Read_NoBuyer)
{
    const std::string texts[] = {
        "",
        "not json",
        "[]",
        "{}",
        R"({"items": []})",
        R"({"fields": []})",
        R"({"fields": {}})",
        R"({"fields": {"Name": 5}})",
        R"({"fields": {"Name": "Ada", "Zip": 78701}})",
        R"({"fields": {"Email": "a@b.c"}})",
        R"({"fields": {"Name": ""}})",
    };
    for (const auto& text : texts) {
        try {
            (void)InvoiceScrape::read("12345", text, NoConversions);
            // Reached only if read returned normally, which fails the row.
            ADD_FAILURE() << text;
        }
        catch (const QuillonInvoiceError& error) {
            EXPECT_EQ(error.kind(), QuillonInvoiceError::Kind::NoBuyer) << text;
            // This is the message noBuyer builds for invoice 12345.
            EXPECT_STREQ(error.what(), "Invoice 12345 loaded but no buyer details were found on the page.");
        }
    }
}

TEST(InvoiceScrape, CompanyFromCustomerPage_TrimmedAndShortened)
{
    // Surrounding blanks and line breaks are trimmed before sanitizing. 'Acme Ltd' is left as is
    // by the sanitizer, and empty text stays empty.
    EXPECT_EQ(InvoiceScrape::companyFromCustomerPage("\n Silver Traders LLC \n", NoConversions),
              shipping::CompanySanitizer::sanitize("Silver Traders LLC", NoConversions));
    EXPECT_EQ(InvoiceScrape::companyFromCustomerPage(" Acme Ltd ", NoConversions), "Acme Ltd");
    // No dash rule on this road.
    EXPECT_EQ(InvoiceScrape::companyFromCustomerPage(" - ", NoConversions), "-");
    EXPECT_EQ(InvoiceScrape::companyFromCustomerPage("", NoConversions), "");
}

} // namespace
} // namespace postwick::portal
