/*
 * Checks Purchase's static helpers for buying a label. They build the metadata string for a rate,
 * the services text, and the log record from a purchase snapshot and the carrier's transaction.
 * They also build commercial-invoice data and the banners shown afterwards. The
 * anonymous-namespace helpers build a rate and a domestic or abroad snapshot, so each test changes
 * only the fields it checks. record reads the time from a clock, and FakeClock fixes that time so
 * createdAt compares exactly.
 */
#include "core/label/Purchase.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/FakeTime.h"
#include "core/text/Characters.h"

using namespace postwick::label;
using namespace postwick::shipping;

namespace {

using Notes = std::optional<std::string>;

// Builds a rate with a fixed id and provider. Either the service level's name or its token may be
// absent, and the amount stays text as the carrier gives it.
ShippoRate rate(std::optional<std::string> name, std::optional<std::string> token, std::string amount = "9.85")
{
    ShippoRate rate;
    rate.objectId = "rate_1";
    rate.amount = std::move(amount);
    rate.provider = "USPS";
    rate.servicelevel.name = std::move(name);
    rate.servicelevel.token = std::move(token);
    return rate;
}

// Harbor Supply in Austin, Priority Mail at 9.85, 2 lb 4 oz.
PurchaseSnapshot domestic()
{
    // Fields not set here keep the snapshot's defaults. The record test shows these include test
    // mode on and a service whose text is "Signature Confirmation".
    PurchaseSnapshot order;
    order.rate = rate("Priority Mail", "usps_priority");
    // The record test shows where these values land: name, street lines, city, state and zip in
    // the recipient line, and the last value as the email.
    order.recipient = {"Harbor Supply", "", "5 Elm St", "Unit 2", "Austin", "TX", "78701", "US", "", "hs@example.com"};
    order.weightLb = "2";
    order.weightOz = "4";
    order.descriptionText = "Coins";
    order.reference = "INV-7";
    return order;
}

PurchaseSnapshot abroad()
{
    // The same order sent to "CA". Customs holds the item type, a quantity of "3" and a value of
    // "12.50", all as typed text.
    PurchaseSnapshot order = domestic();
    order.recipient.country = "CA";
    order.international = true;
    order.customs = {CustomsItemType::ReadingMaterial, "3", "12.50", ""};
    return order;
}

ShippoTransaction transaction()
{
    ShippoTransaction t;
    t.objectId = "tx_1";
    t.trackingNumber = "9205";
    t.trackingUrlProvider = "https://track.example/9205";
    t.labelUrl = "https://docs.example/l.zpl";
    return t;
}

} // namespace

TEST(PurchaseTest, Metadata_FieldsReplacedAndCutByCharacter)
{
    struct Case {
        std::string name, city, state;
        std::optional<std::string> level, token;
        Carrier carrier;
        std::string expected;
    };
    // 41 bytes with '|' at index 9. The case below takes the first 40, so the bar falls inside the
    // name that is cut.
    const std::string fortyWithBar = "Harborsid|e Supply Company of the Greater";
    ASSERT_EQ(fortyWithBar.size(), 41u);
    // 27 letters then a family emoji of three people joined by zero-width joiners.
    const std::string family = "\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7";
    const std::string letters(27, 'a');
    // Fields are joined by '|' as PW, name, city and state, carrier and service, amount; a '|'
    // inside a field becomes '/'. The name is cut to 28 characters, city and state to 22, and the
    // service to 32. A joined emoji sequence counts as one character, so 27 letters plus the
    // family make 28 and "b" is dropped. An empty city and state leave a single space.
    const std::vector<Case> cases{
        {"Harbor Supply", "Austin", "TX", "Priority Mail", "usps_priority", Carrier::Usps,
         "PW|Harbor Supply|Austin TX|USPS Priority Mail|9.85"},
        {fortyWithBar.substr(0, 40),
         "Austin",
         "TX",
         "Priority Mail",
         {},
         Carrier::Usps,
         "PW|Harborsid/e Supply Company o|Austin TX|USPS Priority Mail|9.85"},
        {"Ann", "", "", {}, "fedex_ground", Carrier::Fedex, "PW|Ann| |FedEx fedex_ground|9.85"},
        {"Ann", "Bar|ton", "VT", {}, {}, Carrier::Usps, "PW|Ann|Bar/ton VT|USPS Unknown|9.85"},
        {letters + family + "b",
         "Llanfairpwllgwyngyll-on-Sea",
         "WA",
         "Priority Mail Express International",
         {},
         Carrier::Usps,
         "PW|" + letters + family + "|Llanfairpwllgwyngyll-o|USPS Priority Mail Express Inter|9.85"},
    };
    for (const Case& c : cases) {
        PurchaseSnapshot order = domestic();
        order.recipient.name = c.name;
        order.recipient.city = c.city;
        order.recipient.state = c.state;
        // The rate is rebuilt per case so that absent parts reach the service text: the level name
        // comes first, then the token, then "Unknown".
        order.rate = rate(c.level, c.token);
        order.carrier = c.carrier;
        EXPECT_EQ(Purchase::metadata(order), c.expected) << c.name;
    }
}

TEST(PurchaseTest, ServicesText_HomeAndAbroad)
{
    struct Case {
        bool international;
        ServiceOption service;
        std::string insurance;
        std::string expected;
    };
    // At home the text is the service's display name. Abroad it is the customs item's description,
    // code and declared value, and the service is left out. ", Insurance $" plus the typed value
    // is added whenever that value is not empty.
    const std::vector<Case> cases{
        {false, ServiceOption::Certified, "", "Certified Mail"},
        {false, ServiceOption::Certified, "250", "Certified Mail, Insurance $250"},
        {false, ServiceOption::FedexIndirect, "", "Indirect Signature Required"},
        {true, ServiceOption::Certified, "", "Reading Material, HS 4901.10.0040, Declared $12.50"},
        {true, ServiceOption::Certified, "100", "Reading Material, HS 4901.10.0040, Declared $12.50, Insurance $100"},
    };
    for (const Case& c : cases) {
        PurchaseSnapshot order = c.international ? abroad() : domestic();
        order.service = c.service;
        order.insuranceValue = c.insurance;
        EXPECT_EQ(Purchase::servicesText(order), c.expected);
    }
}

TEST(PurchaseTest, Record_FieldsFromTheSnapshotAndTheTransaction)
{
    const auto now = std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} + std::chrono::hours(18);
    const postwick::platform::FakeClock clock(now);
    PurchaseSnapshot order = domestic();
    order.insuranceValue = "250";
    order.testMode = false;
    ShippoTransaction t = transaction();
    t.commercialInvoiceUrl = "https://docs.example/ci.pdf";

    // The label goes in as ZPL text with no customs PDF, and both are stored as given.
    const auto record = Purchase::record(order, t, std::string("^XA^XZ"), std::nullopt, clock);
    EXPECT_EQ(record.createdAt, now);
    EXPECT_EQ(record.carrier, "USPS");
    EXPECT_EQ(record.service, "Priority Mail");
    EXPECT_DOUBLE_EQ(record.postage, 9.85);
    // Only the name is upper-cased; the empty second recipient field adds no extra comma.
    EXPECT_EQ(record.recipient, "HARBOR SUPPLY, 5 Elm St, Unit 2, Austin TX 78701");
    EXPECT_EQ(record.services, "Signature Confirmation, Insurance $250");
    EXPECT_EQ(record.tracking, "9205");
    EXPECT_EQ(record.trackingURL, "https://track.example/9205");
    // 2 lb plus 4 oz is 2 × 16 + 4 = 36 oz. The text shows the ounces with one decimal.
    EXPECT_EQ(record.weight, "2 lb 4.0 oz");
    EXPECT_DOUBLE_EQ(record.weightOz, 36);
    EXPECT_EQ(record.descriptionText, "Coins");
    EXPECT_EQ(record.reference, "INV-7");
    EXPECT_EQ(record.transactionID, "tx_1");
    EXPECT_EQ(record.labelURL, "https://docs.example/l.zpl");
    EXPECT_EQ(record.status, "PRINTED");
    EXPECT_FALSE(record.testMode);
    EXPECT_EQ(record.zip11, "78701");
    // At home the declared value is the insurance value.
    EXPECT_EQ(record.declaredValue, "250");
    EXPECT_EQ(record.email, "hs@example.com");
    EXPECT_EQ(record.zpl, "^XA^XZ");
    EXPECT_FALSE(record.isIntl);
    EXPECT_EQ(record.customsDocURL, "https://docs.example/ci.pdf");
    EXPECT_EQ(record.customsPDF, std::nullopt);

    // Abroad the declared value is the customs value as typed; what the carrier left out stays empty.
    order = abroad();
    order.insuranceValue = "250";
    // The amount "abc" is not a number, so postage becomes 0. With neither a level name nor a
    // token, the service reads "Unknown".
    order.rate = rate({}, {}, "abc");
    order.carrier = Carrier::Fedex;
    // A transaction with only an id: tracking, label URL and invoice URL come out as empty
    // strings.
    ShippoTransaction bare;
    bare.objectId = "tx_2";
    const auto intl = Purchase::record(order, bare, std::nullopt, std::string("%PDF"), clock);
    EXPECT_EQ(intl.carrier, "FedEx");
    EXPECT_EQ(intl.service, "Unknown");
    EXPECT_EQ(intl.postage, 0);
    EXPECT_EQ(intl.declaredValue, "12.50");
    EXPECT_TRUE(intl.isIntl);
    // abroad() never sets testMode, so this value is the snapshot's default.
    EXPECT_TRUE(intl.testMode);
    EXPECT_EQ(intl.tracking, "");
    EXPECT_EQ(intl.labelURL, "");
    EXPECT_EQ(intl.customsDocURL, "");
    EXPECT_EQ(intl.zpl, std::nullopt);
    EXPECT_EQ(intl.customsPDF, "%PDF");
}

TEST(PurchaseTest, Record_WeightThatIsNoNumberStillGivesARecord)
{
    const postwick::platform::FakeClock clock(std::chrono::system_clock::now());
    PurchaseSnapshot order = domestic();
    // Pounds of "inf", "1e300" or "nan" must still give a record with a non-empty weight text.
    for (const std::string pounds : {"inf", "1e300", "nan"}) {
        order.weightLb = pounds;
        const auto record = Purchase::record(order, transaction(), std::nullopt, std::nullopt, clock);
        EXPECT_FALSE(record.weight.empty()) << pounds;
    }
}

TEST(PurchaseTest, InvoiceData_NumberValueAndShipVia)
{
    struct Case {
        std::string reference;
        std::optional<std::string> tracking;
        std::string number;
    };
    // The invoice number is the reference, else the tracking number, else "—". An empty reference
    // counts as missing.
    for (const Case& c : std::vector<Case>{{"INV-7", "9205", "INV-7"}, {"", "9205", "9205"}, {"", {}, "—"}}) {
        EXPECT_EQ(Purchase::invoiceNumber(c.reference, c.tracking), c.number);
    }

    const auto date = std::chrono::system_clock::now();
    const ShippoAddress to{"Ann", "", "1 Rue", "", "Paris", "", "75001", "FR", "", ""};
    // For the investment-gold type, description, code and extra line come from the type. With the
    // typed value "abc" the expected value is 25, and the empty quantity stays empty.
    auto data = Purchase::invoiceData("INV-7", to, ServiceClass::PriorityIntl,
                                      {CustomsItemType::InvestmentGold, "", "abc", ""}, date);
    EXPECT_EQ(data.invoiceNumber, "INV-7");
    EXPECT_EQ(data.recipient, to);
    EXPECT_EQ(data.date, date);
    EXPECT_EQ(data.itemDescription, "Numismatic Study Item");
    EXPECT_EQ(data.hsCode, "71189000");
    EXPECT_EQ(data.quantity, "");
    EXPECT_EQ(data.value, 25);
    EXPECT_EQ(data.extraLine, "Investment Gold Coin. ex-legal tender. 0% Duty, 0% VAT (VAT Notice 702/21A)");

    // For reading material the typed quantity and value are used, the value parsed to 12.5, with
    // no extra line.
    data = Purchase::invoiceData("1", to, ServiceClass::Priority, {CustomsItemType::ReadingMaterial, "3", "12.50", ""},
                                 date);
    EXPECT_EQ(data.itemDescription, "Reading Material");
    EXPECT_EQ(data.hsCode, "4901.10.0040");
    EXPECT_EQ(data.quantity, "3");
    EXPECT_EQ(data.value, 12.5);
    EXPECT_EQ(data.extraLine, std::nullopt);

    // The three Usps international classes name their service. Domestic Priority and
    // FedexIntlPriority both give plain "USPS".
    const std::vector<std::pair<ServiceClass, std::string>> shipVia{{ServiceClass::FirstClassIntl, "USPS First-Class"},
                                                                    {ServiceClass::PriorityIntl, "USPS Priority"},
                                                                    {ServiceClass::ExpressIntl, "USPS Express"},
                                                                    {ServiceClass::Priority, "USPS"},
                                                                    {ServiceClass::FedexIntlPriority, "USPS"}};
    for (const auto& [svcClass, text] : shipVia) {
        EXPECT_EQ(Purchase::shipVia(svcClass), text);
    }
}

TEST(PurchaseTest, Summary_TrackingOrItsAbsence)
{
    // Absent tracking reads "no tracking", but an empty tracking string is printed as it is, so
    // the text starts with a space.
    EXPECT_EQ(Purchase::summary("1Z999", "9.85"), "1Z999 ($9.85)");
    EXPECT_EQ(Purchase::summary(std::nullopt, "9.85"), "no tracking ($9.85)");
    EXPECT_EQ(Purchase::summary("", "9.85"), " ($9.85)");
}

TEST(PurchaseTest, Notes_EveryRowWithItsBanner)
{
    struct Case {
        std::string notes;
        std::string banner;
        bool ok;
    };
    // Notes follow "Success!", and the banner is ok only when the notes are empty.
    // printerStatusNote gives nothing for the plain sent message, so that row keeps the ok banner,
    // while any other printer message becomes a note. The not-saved note depends on its flag:
    // false means the label could not be kept aside, true means it was kept and will be added
    // later.
    const std::vector<Case> cases{
        {"", "Success!", true},
        {Purchase::printerStatusNote("Label sent to Zebra_ZD420.").value_or(""), "Success!", true},
        {Purchase::printerStatusNote("Label sent to Zebra_ZD420 (the print service answered late).").value_or(""),
         "Success! Label sent to Zebra_ZD420 (the print service answered late).", false},
        {Purchase::printUnconfirmedNote("it may have printed on Zebra_ZD420 — look at the printer before you reprint."),
         "Success! (print not confirmed: it may have printed on Zebra_ZD420 — look at the printer before you "
         "reprint.)",
         false},
        {Purchase::printerStatusNote("Shippo returned a PDF label (not ZPL) — sent to Office_Laser.").value_or(""),
         "Success! Shippo returned a PDF label (not ZPL) — sent to Office_Laser.", false},
        {Purchase::printFailedNote("No Zebra printer queue selected in Settings."),
         "Success! (print failed: No Zebra printer queue selected in Settings. — use Reprint from the log)", false},
        {std::string(Purchase::dialogCancelledNote) + std::string(Purchase::invoicePrintedNote),
         "Success! (print dialog cancelled — use Reprint from the log) FedEx commercial invoice printed.", false},
        {std::string(Purchase::invoicePrintedNote), "Success! FedEx commercial invoice printed.", false},
        {std::string(Purchase::invoicePrintCancelledNote),
         "Success! (FedEx commercial invoice print cancelled — it's needed in the doc pouch)", false},
        {Purchase::invoiceDownloadFailedNote("Shippo HTTP 404: gone"),
         "Success! (FedEx commercial invoice download failed: Shippo HTTP 404: gone)", false},
        {std::string(Purchase::invoiceNotDrawnNote), "Success! (commercial invoice could not be drawn)", false},
        {Purchase::notSavedNote({"database or disk is full", false}),
         "Success! (not saved in My Mailing Log: database or disk is full. Postwick could not keep it aside either: "
         "free space on the disk, and Postwick finds this label at the carrier and records it, at the latest when it "
         "next starts. Don't buy it again)",
         false},
        {Purchase::notSavedNote({"database is locked", true}),
         "Success! (not saved in My Mailing Log: database is locked — kept, and added to My Mailing Log as soon as "
         "the log is free)",
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Purchase::successBanner(c.notes), (Purchase::Outcome{c.banner, c.ok}));
    }

    // recordedBanner appends one of two things to the error text: a pointer to the log when
    // nothing failed, or the same not-saved wording successBanner uses. None of these three
    // banners is ok.
    EXPECT_EQ(Purchase::recordedBanner("Bad label URL", std::nullopt),
              (Purchase::Outcome{"Bad label URL — the label is recorded in My Mailing Log; reprint or refund it there.",
                                 false}));
    EXPECT_EQ(Purchase::recordedBanner("Bad label URL", Purchase::NotSaved{"disk I/O error", false}),
              (Purchase::Outcome{"Bad label URL (not saved in My Mailing Log: disk I/O error. Postwick could not keep "
                                 "it aside either: free space on the disk, and Postwick finds this label at the "
                                 "carrier and records it, at the latest when it next starts. Don't buy it again)",
                                 false}));
    EXPECT_EQ(Purchase::recordedBanner("Bad label URL", Purchase::NotSaved{"database is locked", true}),
              (Purchase::Outcome{"Bad label URL (not saved in My Mailing Log: database is locked — kept, and added to "
                                 "My Mailing Log as soon as the log is free)",
                                 false}));
}
