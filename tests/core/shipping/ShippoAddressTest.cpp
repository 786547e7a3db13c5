/*
 * Checks ShippoAddress: its default state, its isEmpty test, its one-line summary, and the split
 * of street text into two lines of at most fifty characters. It also checks canonical equality
 * with matching hashes, and the JSON round trip with its decoding errors. Lengths count
 * user-perceived characters, so a two-byte letter, a decomposed letter or a flag counts as one and
 * is never split. A seeded random test backs the limit on any input.
 */
#include "core/shipping/ShippoAddress.h"

#include <random>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "RepeatText.h"
#include "core/Error.h"
#include "core/text/Characters.h"

using postwick::shipping::ShippoAddress;
using postwick::shipping::testdata::repeat;
using postwick::text::characterCount;

TEST(ShippoAddressTest, DefaultAddress_IsEmptyWithUsCountry)
{
    // A default address has every text field empty except the country.
    const ShippoAddress address;
    EXPECT_TRUE(address.isEmpty());
    EXPECT_EQ(address.oneLine(), "");
    EXPECT_EQ(address.country, "US");
}

TEST(ShippoAddressTest, IsEmpty_LooksOnlyAtUntrimmedNameAndStreet1)
{
    // Company, second street and city alone still leave the address empty. A name of one blank
    // counts, because nothing is trimmed before the test.
    EXPECT_TRUE((ShippoAddress{.company = "Acme", .street2 = "Suite 5", .city = "Reno"}.isEmpty()));
    EXPECT_FALSE(ShippoAddress{.name = " "}.isEmpty());
    EXPECT_FALSE(ShippoAddress{.street1 = "1 Main St"}.isEmpty());
}

TEST(ShippoAddressTest, OneLine_JoinsStreetsAndPlaceLeavingOutEmptyParts)
{
    struct Case {
        ShippoAddress address;
        std::string expected;
    };
    // The non-empty streets are joined by ", ", then the place "city state zip" with single blanks
    // between its parts. An empty middle part leaves a double blank. The place is trimmed of
    // blanks and tabs and dropped when empty.
    const Case cases[] = {
        {{.name = "Ann",
          .company = "Acme",
          .street1 = "1 Main St",
          .street2 = "Apt 4",
          .city = "Springfield",
          .state = "IL",
          .zip = "62704",
          .phone = "555",
          .email = "a@b.c"},
         "1 Main St, Apt 4, Springfield IL 62704"},
        {{.city = "Springfield", .zip = "62704"}, "Springfield  62704"},
        {{.street1 = "1 Main St"}, "1 Main St"},
        // The streets are tested untrimmed; only the place is trimmed (not of line breaks).
        {{.street1 = "1 Main St", .street2 = "  "}, "1 Main St,   "},
        {{.street2 = "PO Box 7", .state = "\tNV "}, "PO Box 7, NV"},
        {{.city = "Reno\n"}, "Reno\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.address.oneLine(), c.expected);
    }
}

TEST(ShippoAddressTest, SplitStreet_CutsAtLastBlankOrCommaWithinFiftyCharacters)
{
    struct Case {
        const char* what;
        std::string street1;
        std::string street2;
        std::string line1;
        std::string line2;
    };
    const std::string a49 = repeat("a", 49);
    // A street1 of up to 50 characters is kept whole. A longer one is cut at its last blank or
    // comma within the first 50; the separator and any trailing comma are dropped, and with no
    // separator the cut is hard after 50. The rest joins street2 with ", ", and the result is
    // hard-cut to 50. Example: b9 + ", " + s60 keeps 9 + 2 + 39 = 50. A blank carrying a combining
    // mark is no separator, so 40 + 1 + 19 = 60 characters are hard-cut after 50.
    const Case cases[] = {
        {"59 characters, blank at 50", a49 + " " + repeat("b", 9), "", a49, repeat("b", 9)},
        {"the same with a second line", a49 + " " + repeat("b", 9), "Suite 5", a49, repeat("b", 9) + ", Suite 5"},
        {"comma then blank: cut at the blank, comma trimmed", repeat("a", 45) + ", " + repeat("c", 10), "",
         repeat("a", 45), repeat("c", 10)},
        {"no separator: hard cut after 50", repeat("x", 60), "Unit 12", repeat("x", 50), repeat("x", 10) + ", Unit 12"},
        {"exactly 50 is left alone, trailing comma too", a49 + ",", repeat("b", 60), a49 + ",", repeat("b", 50)},
        {"51 characters are cut", repeat("a", 45) + " " + repeat("b", 5), "", repeat("a", 45), "bbbbb"},
        {"only separator is the first character", " " + repeat("a", 60), "", "", repeat("a", 50)},
        {"second line longer than 50 is cut", a49 + " " + repeat("b", 9), repeat("s", 60), a49,
         repeat("b", 9) + ", " + repeat("s", 39)},
        {"fifty two-byte letters count as fifty", repeat("é", 50), "", repeat("é", 50), ""},
        {"a decomposed letter straddling the cut stays whole", a49 + "e\u0301" + repeat("b", 10), "", a49 + "e\u0301",
         repeat("b", 10)},
        {"a flag straddling the cut stays whole", a49 + "\U0001F1FA\U0001F1F8" + repeat("b", 5), "",
         a49 + "\U0001F1FA\U0001F1F8", "bbbbb"},
        {"a blank carrying a combining mark is not a separator", repeat("a", 40) + " \u0301" + repeat("b", 19), "",
         repeat("a", 40) + " \u0301" + repeat("b", 9), repeat("b", 10)},
    };
    for (const auto& c : cases) {
        const auto [line1, line2] = ShippoAddress::splitStreet(c.street1, c.street2);
        EXPECT_EQ(line1, c.line1) << c.what;
        EXPECT_EQ(line2, c.line2) << c.what;
    }
}

TEST(ShippoAddressTest, SplitStreet_AnyInput_NeverGivesALineOverFiftyCharacters)
{
    const std::string pieces[] = {"a", "7", " ", ",", "é", "e\u0301", "\U0001F1FA\U0001F1F8", "\u00DF", "  ,"};
    // A fixed seed makes any failure repeat. The pieces mix separators, multi-byte letters,
    // combining marks and flags so that cuts land among them.
    std::mt19937 random(20240501);
    for (int round = 0; round < 500; ++round) {
        std::string street1;
        std::string street2;
        const auto length1 = std::uniform_int_distribution<int>(0, 130)(random);
        const auto length2 = std::uniform_int_distribution<int>(0, 70)(random);
        std::uniform_int_distribution<std::size_t> pick(0, std::size(pieces) - 1);
        for (int i = 0; i < length1; ++i) {
            street1 += pieces[pick(random)];
        }
        for (int i = 0; i < length2; ++i) {
            street2 += pieces[pick(random)];
        }
        const auto [line1, line2] = ShippoAddress::splitStreet(street1, street2);
        // Only the limit is checked here; the exact split is covered by the cases above.
        ASSERT_LE(characterCount(line1), 50U) << street1;
        ASSERT_LE(characterCount(line2), 50U) << street1 << " / " << street2;
    }
}

TEST(ShippoAddressTest, Equality_ComparesAllFieldsCanonically)
{
    // Only the Unicode form of the name differs, so the two must compare equal and hash alike,
    // which hashed containers need. A different phone breaks equality.
    const ShippoAddress composed{.name = "Jos\u00E9", .street1 = "1 Main St", .phone = "555-0100"};
    ShippoAddress decomposed = composed;
    decomposed.name = "Jose\u0301";
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(std::hash<ShippoAddress>{}(composed), std::hash<ShippoAddress>{}(decomposed));

    ShippoAddress otherPhone = composed;
    otherPhone.phone = "555-0199";
    EXPECT_NE(composed, otherPhone);
}

TEST(ShippoAddressTest, Json_RoundTripsAllTenKeys)
{
    const ShippoAddress address{.name = "Ann",
                                .company = "",
                                .street1 = "1 Main St",
                                .street2 = "",
                                .city = "Oslo",
                                .state = "",
                                .zip = "0150",
                                .country = "NO",
                                .phone = "+47 1",
                                .email = "ann@example.com"};
    // Every one of the ten keys is written even when empty, and both fromJson and get decode it
    // back to an equal address.
    const nlohmann::json json = address;
    EXPECT_EQ(json.size(), 10U);
    EXPECT_EQ(json.at("company"), "");
    EXPECT_EQ(ShippoAddress::fromJson(json), address);
    EXPECT_EQ(json.get<ShippoAddress>(), address);
}

TEST(ShippoAddressTest, FromJson_MissingNullOrNonTextKey_FailsAndExtraKeysAreIgnored)
{
    // An unknown key such as "residential" is skipped when decoding.
    nlohmann::json json = ShippoAddress{.name = "Ann"};
    json["residential"] = true;
    EXPECT_EQ(ShippoAddress::fromJson(json).name, "Ann");

    struct Case {
        nlohmann::json value; // for "email", or discarded to drop the key
        std::string expected;
    };
    // A discarded value marks the case where the key is dropped, not set.
    const Case cases[] = {
        {nlohmann::json(nlohmann::json::value_t::discarded), "Cannot read ShippoAddress: \"email\" is missing."},
        {nullptr, "Cannot read ShippoAddress: \"email\" is null, but a value is required."},
        {5, "Cannot read ShippoAddress: \"email\" should be text, not a whole number."},
    };
    for (const auto& c : cases) {
        nlohmann::json broken = json;
        if (c.value.is_discarded()) {
            broken.erase("email");
        }
        else {
            broken["email"] = c.value;
        }
        // If decoding does not throw, the case fails by name. Any other exception type escapes the
        // catch, and gtest reports it as a failure.
        try {
            (void)ShippoAddress::fromJson(broken);
            ADD_FAILURE() << "decoded " << broken.dump();
        }
        catch (const postwick::DecodingError& error) {
            EXPECT_EQ(std::string(error.what()), c.expected);
        }
    }
}
