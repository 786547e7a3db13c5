/*
 * Checks how the request-body builders turn typed form values into the JSON the carrier API
 * receives. Addresses are trimmed, cleaned and given country codes. Ship dates are sent in UTC. A
 * parcel sends either a template or its dimensions. Extras send insurance only for a positive
 * amount. Customs declarations fall back to defaults for a bad quantity or a missing signer. Each
 * test fills a plain input struct, calls one static builder and compares the JSON it returns, so
 * the tests share no state.
 */
#include "core/shipping/ShippoRequestBodies.h"

#include <gtest/gtest.h>

#include "core/shipping/CustomsInfo.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoParcel.h"
#include "core/shipping/ShippoRatesRequest.h"
#include "core/text/Dates.h"

namespace postwick::shipping {
namespace {

using nlohmann::json;

TEST(ShippoRequestBodiesTest, AddressDict_TenKeysCleanedAndFitted)
{
    ShippoAddress address;
    // Sixty characters go in and fifty are expected back, so the name is cut to its first 50.
    address.name = std::string(60, 'N');
    address.company = "Gold Coins Inc.";
    // The '#' in street1 is removed ('PO #Box 15' becomes 'PO Box 15'), but the same sign in
    // street2 is sent unchanged.
    address.street1 = "PO #Box 15";
    address.street2 = "Apt #4";
    // An empty country is sent as US. Every unset field still appears as an empty string, which
    // gives ten keys.
    address.country = "";
    const json object = ShippoRequestBodies::addressDict(address);
    EXPECT_EQ(object, json({{"name", std::string(50, 'N')},
                            {"company", "Gold Coins Inc."},
                            {"street1", "PO Box 15"},
                            {"street2", "Apt #4"},
                            {"city", ""},
                            {"state", ""},
                            {"zip", ""},
                            {"country", "US"},
                            {"phone", ""},
                            {"email", ""}}));

    struct Case {
        const char* street1;
        const char* country;
        const char* sentStreet1;
        const char* sentCountry;
    };
    // A leading '# ' before a word is removed, but '#' before a digit stays, and inner double
    // spaces are kept. A full country name becomes its code. An unknown name is only upper-cased.
    for (const Case& c :
         {Case{"# box  7 Main", "United Kingdom", "box  7 Main", "GB"},
          Case{"#12 Main St", "Narnia", "#12 Main St", "NARNIA"}, Case{"Box 12", "us", "Box 12", "US"}}) {
        address.street1 = c.street1;
        address.country = c.country;
        const json sent = ShippoRequestBodies::addressDict(address);
        EXPECT_EQ(sent["street1"], c.sentStreet1) << c.street1;
        EXPECT_EQ(sent["country"], c.sentCountry) << c.country;
    }

    // 45 a's, a space and 13 b's make 59 characters. The line is cut at its last space, and the
    // overflow goes in front of street2 with a comma.
    address.street1 = std::string(45, 'a') + " " + std::string(13, 'b');
    address.street2 = "Unit 9";
    const json split = ShippoRequestBodies::addressDict(address);
    EXPECT_EQ(split["street1"], std::string(45, 'a'));
    EXPECT_EQ(split["street2"], std::string(13, 'b') + ", Unit 9");
}

// Runs with TZ=America/New_York.
TEST(ShippoRequestBodiesTest, RatesBody_ShipmentDate_UtcWholeSecondsWithZ)
{
    using namespace std::chrono_literals;
    // The fraction is cut, not rounded: 09:04:09.999 at -04:00 is sent as 13:04:09Z, not
    // 13:04:10Z.
    const std::pair<const char*, const char*> cases[] = {
        // A local evening is already the next day in UTC.
        {"2026-03-05T21:30:15.678-05:00", "2026-03-06T02:30:15Z"},
        {"2026-07-04T09:04:09.999-04:00", "2026-07-04T13:04:09Z"},
        {"2026-03-05T23:59:59+00:00", "2026-03-05T23:59:59Z"},
    };
    for (const auto& [instant, sent] : cases) {
        ShippoRatesRequest request;
        request.shipDate = *text::parseIso8601(instant);
        EXPECT_EQ(ShippoRequestBodies::ratesBody(request, {})["shipment_date"], sent) << instant;
    }
}

TEST(ShippoRequestBodiesTest, ParcelDict_TemplateOrAllDimensions)
{
    const ShippoParcel parcel{"10", "8", "4", "in", "1.250", "lb"};
    EXPECT_EQ(ShippoRequestBodies::parcelDict(parcel, std::string("USPS_FlatRateEnvelope")),
              json({{"weight", "1.250"}, {"mass_unit", "lb"}, {"template", "USPS_FlatRateEnvelope"}}));
    // An empty template counts as none, so all six parcel keys are sent.
    EXPECT_EQ(ShippoRequestBodies::parcelDict(parcel, std::string("")).size(), 6U);
    ShippoParcel flat = parcel;
    // With only width empty, no dimension and no distance unit is sent.
    flat.width = "";
    EXPECT_EQ(ShippoRequestBodies::parcelDict(flat, std::nullopt), json({{"weight", "1.250"}, {"mass_unit", "lb"}}));
}

TEST(ShippoRequestBodiesTest, ExtraDict_InsuranceOnlyAboveZero)
{
    // Empty, zero, negative, non-numeric, currency-marked, space-padded and comma-grouped amounts
    // all give an empty object. The provider passed with them is then dropped as well.
    for (const char* amount : {"", "0", "-5", "abc", "$50", " 50", "50 ", "1,000"}) {
        EXPECT_TRUE(ShippoRequestBodies::extraDict(std::nullopt, std::string(amount), std::string("FEDEX")).empty())
            << amount;
    }
    EXPECT_EQ(ShippoRequestBodies::extraDict(std::string(""), std::string("50"), std::nullopt),
              json({{"insurance", {{"amount", "50"}, {"currency", "USD"}}}}));
    // '1e2' counts as positive but is sent as typed. An empty provider, unlike a missing one, is
    // still sent. An empty signature, as on the call above, is left out.
    EXPECT_EQ(ShippoRequestBodies::extraDict(std::string("ADULT"), std::string("1e2"), std::string("")),
              json({{"signature_confirmation", "ADULT"},
                    {"insurance", {{"amount", "1e2"}, {"currency", "USD"}, {"provider", ""}}}}));
}

TEST(ShippoRequestBodiesTest, CustomsDict_QuantityAndSignerFallbacks)
{
    const ShippoParcel parcel{"", "", "", "in", "2.500", "lb"};
    ShippoAddress sender;
    CustomsInfo customs;
    customs.itemType = CustomsItemType::ReadingMaterial;
    customs.value = "120.00";
    // Text that is not a plain signed whole number falls back to 1. That includes a leading space
    // and a value too large for 64 bits. A negative number passes through.
    const std::pair<const char*, std::int64_t> quantities[] = {
        {"", 1}, {"two", 1}, {"3", 3}, {"+4", 4}, {"-2", -2}, {" 5", 1}, {"99999999999999999999", 1}};
    for (const auto& [typed, sent] : quantities) {
        customs.quantity = typed;
        EXPECT_EQ(ShippoRequestBodies::customsDict(customs, sender, parcel)["items"][0]["quantity"], sent) << typed;
    }

    // The quantity left from the loop is the overflowing one, so the item is expected with
    // quantity 1.
    const json declaration = ShippoRequestBodies::customsDict(customs, sender, parcel);
    EXPECT_EQ(declaration["certify_signer"], "Northvale");
    EXPECT_EQ(declaration["contents_explanation"], "Reading Material");
    // The item type gives both description and tariff number, and the parcel gives net weight and
    // mass unit.
    EXPECT_EQ(declaration["items"][0], json({{"description", "Reading Material"},
                                             {"quantity", 1},
                                             {"net_weight", "2.500"},
                                             {"mass_unit", "lb"},
                                             {"value_amount", "120.00"},
                                             {"value_currency", "USD"},
                                             {"origin_country", "US"},
                                             {"tariff_number", "4901.10.0040"}}));
    EXPECT_EQ(declaration.size(), 8U);
    // The signer is chosen in this order: customs.signer, then the sender's name, then the fixed
    // fallback above.
    sender.name = "Desk";
    EXPECT_EQ(ShippoRequestBodies::customsDict(customs, sender, parcel)["certify_signer"], "Desk");
    customs.signer = "Jane Roe";
    EXPECT_EQ(ShippoRequestBodies::customsDict(customs, sender, parcel)["certify_signer"], "Jane Roe");
}

} // namespace
} // namespace postwick::shipping
