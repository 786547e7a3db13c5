/*
 * Tests PostalContact in three ways: how it sums up its address, how it converts to a Shippo
 * address, and how it round-trips through JSON. The JSON tests show that all 12 keys must be
 * present. They also show that the id must be a UUID, and that a lower-case id is accepted and
 * decoded to the same upper-case value.
 */
#include "core/stores/PostalContact.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/Error.h"

namespace postwick::stores {
namespace {

TEST(PostalContactTest, AddressSummary_StreetAndPlace)
{
    struct Case {
        PostalContact contact;
        const char* summary;
    };
    // The cases show the place part as city, state and zip joined by single spaces. The state is
    // kept even when it is empty, so "Springfield" and "10001" with no state give two spaces. The
    // place follows street1 after a comma, street2 is left out, and an empty contact gives "".
    const Case cases[] = {
        {{.street1 = "1 Main St"}, "1 Main St"},
        {{.state = "IL"}, "IL"},
        {{.city = "Springfield", .zip = "10001"}, "Springfield  10001"},
        {{}, ""},
        {{.street1 = "1 Main St", .street2 = "Apt 2", .city = "Springfield", .state = "IL", .zip = "10001"},
         "1 Main St, Springfield IL 10001"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.contact.addressSummary(), c.summary);
    }
}

TEST(PostalContactTest, AsShippoAddress_EmptyCountryIsUs_LabelDropped)
{
    PostalContact contact{.id = "X",
                          .name = "Ann",
                          .company = "Acme",
                          .street1 = "1 Main",
                          .street2 = "Apt 2",
                          .city = "Springfield",
                          .state = "IL",
                          .zip = "10001",
                          .country = "",
                          .label = "home",
                          .phone = "555",
                          .email = "a@example.com"};
    // An empty country becomes "US" in the Shippo address. Any other country text, such as "United
    // Kingdom", passes through unchanged.
    const auto address = contact.asShippoAddress();
    EXPECT_EQ(address.country, "US");
    EXPECT_EQ(address.name, "Ann");
    EXPECT_EQ(address.company, "Acme");
    EXPECT_EQ(address.street2, "Apt 2");
    EXPECT_EQ(address.zip, "10001");
    EXPECT_EQ(address.phone, "555");
    EXPECT_EQ(address.email, "a@example.com");
    contact.country = "United Kingdom";
    EXPECT_EQ(contact.asShippoAddress().country, "United Kingdom");
}

TEST(PostalContactTest, Json_RoundTripsAndEveryKeyIsRequired)
{
    const PostalContact contact{.id = "0F8FAD5B-D9CB-469F-A165-70867728950E",
                                .name = "Ann",
                                .company = "",
                                .street1 = "1 Main",
                                .street2 = "",
                                .city = "Springfield",
                                .state = "IL",
                                .zip = "10001",
                                .country = "US",
                                .label = "home",
                                .phone = "",
                                .email = ""};
    const nlohmann::json json = contact;
    EXPECT_EQ(json.size(), 12U);
    const auto read = json.get<PostalContact>();
    EXPECT_EQ(read.id, contact.id);
    EXPECT_EQ(read.city, "Springfield");
    EXPECT_EQ(read.label, "home");

    // Each key is removed in turn from a full copy of the JSON, and decoding must throw
    // DecodingError every time, so no field has a default.
    for (const auto& [key, value] : json.items()) {
        nlohmann::json missing = json;
        missing.erase(key);
        EXPECT_THROW((void)missing.get<PostalContact>(), DecodingError) << key;
    }
    nlohmann::json badId = json;
    badId["id"] = "not-a-uuid";
    EXPECT_THROW((void)badId.get<PostalContact>(), DecodingError);
    nlohmann::json lowerId = json;
    lowerId["id"] = "0f8fad5b-d9cb-469f-a165-70867728950e";
    // The lower-case id decodes equal to the upper-case original, so ids are stored in upper case
    // whatever case they were given in.
    EXPECT_EQ(lowerId.get<PostalContact>().id, contact.id);
}

} // namespace
} // namespace postwick::stores
