/*
 * Exercises the text and state helpers that the label window's sections draw on. These cover the
 * DHL contact badge, the sender picker, the recipient buttons and saved contact, and the services
 * labels and ship-date range. They also cover the package size hint, the scale status, the rates
 * panel rows and the customs texts. Each test calls a helper directly and compares exact strings
 * or flags. Only the ship-date test touches process state, setting TZ and unsetting it afterwards.
 */
#include "core/label/SectionTexts.h"

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/shipping/BuiltinBoxes.h"
#include "core/text/Dates.h"

using namespace postwick::label;
using namespace postwick::shipping;
using postwick::stores::SenderProfile;

namespace {

SenderProfile profile(std::string id, std::string name)
{
    // Builds a profile with just the id and name the picker tests read.
    SenderProfile p;
    p.id = std::move(id);
    p.name = std::move(name);
    return p;
}

} // namespace

TEST(SectionTextsTest, DhlBadge_ContactUpToFirstColon)
{
    // The badge takes the text before the first colon, trimmed of surrounding spaces, or the whole
    // text when there is no colon. An empty contact still yields the bare "Ask " prefix.
    EXPECT_EQ(dhlBadge("Dana: ext 214"), "Ask Dana");
    EXPECT_EQ(dhlBadge("Dana"), "Ask Dana");
    EXPECT_EQ(dhlBadge("a:b:c"), "Ask a");
    EXPECT_EQ(dhlBadge(""), "Ask ");
    EXPECT_EQ(dhlBadge(" Dana Whitfield : (555) 010-0100"), "Ask Dana Whitfield");
}

TEST(SectionTextsTest, SenderPicker_StarAndSelection)
{
    const std::vector<SenderProfile> profiles{profile("A", "Shop"), profile("B", "Home")};
    // The star marks the profile whose id equals the default id; with no default, nothing is
    // starred.
    EXPECT_EQ(profileItemTitle(profiles[0], std::string("A")), "Shop ★");
    EXPECT_EQ(profileItemTitle(profiles[1], std::string("A")), "Home");
    EXPECT_EQ(profileItemTitle(profiles[0], std::nullopt), "Shop");

    struct Case {
        std::optional<std::string> senderID;
        std::optional<std::string> defaultID;
        std::optional<std::string> selection;
    };
    // Selection prefers senderID when it names a listed profile, and otherwise uses the default
    // when that is listed. A senderID naming no profile selects nothing even with a valid default,
    // as the last case shows.
    const std::vector<Case> cases{
        {std::nullopt, "B", "B"},          {"A", "B", "A"},
        {std::nullopt, "Z", std::nullopt}, {std::nullopt, std::nullopt, std::nullopt},
        {"Z", "B", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profilePickerSelection(profiles, c.senderID, c.defaultID), c.selection)
            << c.senderID.value_or("-") << " " << c.defaultID.value_or("-");
    }
}

TEST(SectionTextsTest, RecipientButtonsAndSavedContact)
{
    ShippoAddress recipient;
    recipient.street1 = "5 Elm";
    recipient.country = "";
    // Saving to the address book needs both a name and a street. Validating needs a street and is
    // off when its flag is set, even with an empty country.
    EXPECT_FALSE(saveToAddressBookEnabled(recipient));
    EXPECT_TRUE(validateEnabled(recipient, false));
    EXPECT_FALSE(validateEnabled(recipient, true));
    recipient.name = "Ann";
    EXPECT_TRUE(saveToAddressBookEnabled(recipient));
    recipient.street1.clear();
    EXPECT_FALSE(saveToAddressBookEnabled(recipient));
    EXPECT_FALSE(validateEnabled(recipient, false));
    EXPECT_EQ(validateButtonTitle(true), "Get Rates");
    EXPECT_EQ(validateButtonTitle(false), "Validate");

    const ShippoAddress typed{"Ann", "Acme", " 5 Elm", "", "Reno", "NV", "89501", "", "555", "a@x"};
    // Each call makes a new id. An empty country becomes US while a given one is kept, and the
    // street keeps its leading space as typed.
    const auto first = contactFromRecipient(typed);
    const auto second = contactFromRecipient(typed);
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.country, "US");
    EXPECT_EQ(first.street1, " 5 Elm");
    EXPECT_EQ(first.label, "saved");
    EXPECT_EQ(first.phone, "555");
    ShippoAddress canada = typed;
    canada.country = "CA";
    EXPECT_EQ(contactFromRecipient(canada).country, "CA");
}

TEST(SectionTextsTest, Services_LabelWarningAndShipDateRange)
{
    EXPECT_EQ(insuranceLabel(Carrier::Usps), "Insurance $");
    // FedEx labels the same field as a declared value.
    EXPECT_EQ(insuranceLabel(Carrier::Fedex), "Declared Value $");
    // The indirect-signature warning shows for FedEx Indirect on 2Day. It does not show on Home
    // Delivery, for FedEx Direct, or for a USPS carrier.
    EXPECT_FALSE(
        showsIndirectSignatureWarning(Carrier::Fedex, ServiceOption::FedexIndirect, ServiceClass::FedexHomeDelivery));
    EXPECT_TRUE(showsIndirectSignatureWarning(Carrier::Fedex, ServiceOption::FedexIndirect, ServiceClass::Fedex2Day));
    EXPECT_FALSE(showsIndirectSignatureWarning(Carrier::Fedex, ServiceOption::FedexDirect, ServiceClass::Fedex2Day));
    EXPECT_FALSE(showsIndirectSignatureWarning(Carrier::Usps, ServiceOption::FedexIndirect, ServiceClass::Priority));

    // TZ is set for the whole process so local days and the DST change are fixed; it is unset at
    // the end for later tests.
    setenv("TZ", "America/New_York", 1);
    tzset();
    // 2026-03-05 15:00 local; seven calendar days later crosses the DST change of March 8.
    const auto now = *postwick::text::parseDate("2026-03-05 15:00", "yyyy-MM-dd HH:mm");
    const DateRange range = shipDateRange(now, now);
    EXPECT_EQ(range.earliest, now);
    // latest is seven calendar days later at the same wall time; adding a fixed 168 hours would
    // land on 16:00 after the clocks spring forward.
    EXPECT_EQ(postwick::text::formatDate(range.latest, "yyyy-MM-dd HH:mm"), "2026-03-12 15:00");
    const auto earlier = *postwick::text::parseDate("2026-03-01 09:30", "yyyy-MM-dd HH:mm");
    // When the second time is before now, earliest drops to the start of that day rather than the
    // time itself.
    EXPECT_EQ(postwick::text::formatDate(shipDateRange(now, earlier).earliest, "yyyy-MM-dd HH:mm"), "2026-03-01 00:00");
    unsetenv("TZ");
    tzset();
}

TEST(SectionTextsTest, Package_SizeHintAndScaleStatus)
{
    const PresetBox* preset = BuiltinBoxes::find("uline-s-5147");
    const BoxProfile box{"0F8FAD5B-D9CB-469F-A165-70867728950E", "Small Cube", "", "", ""};
    // A preset found by id wins over the box profile; with neither, the hint says the size is
    // required.
    EXPECT_EQ(sizeHint(preset, &box), "in (from Bubble Mailer #0 - S-5147)");
    EXPECT_EQ(sizeHint(nullptr, &box), "in (from Small Cube)");
    EXPECT_EQ(sizeHint(nullptr, nullptr), "in (required)");

    // Without a scale, the third text is ignored and a warning shows. With one, the name and
    // reading are joined by a colon.
    const StatusText absent = scaleStatus(false, "", "No scale");
    EXPECT_EQ(absent.text, "No scale detected");
    EXPECT_TRUE(absent.warning);
    const StatusText present = scaleStatus(true, "USB Scale", "—");
    EXPECT_EQ(present.text, "USB Scale: —");
    EXPECT_FALSE(present.warning);
}

TEST(SectionTextsTest, RatesPanel_TitlesHintsAndRows)
{
    EXPECT_EQ(rateButtonTitle(Carrier::Usps), "Get USPS Rates");
    EXPECT_EQ(rateButtonTitle(Carrier::Fedex), "Get FedEx Rates");
    EXPECT_EQ(ratesHint(false), "Need a sender address, recipient, and weight before rating.");
    EXPECT_EQ(ratesHint(true), "Enter the package details, then get rates.");

    ShippoRate rate;
    rate.amount = "7.50";
    // The service name falls back from name to token to Unknown.
    EXPECT_EQ(rateServiceName(rate), "Unknown");
    rate.servicelevel.token = "usps_priority";
    EXPECT_EQ(rateServiceName(rate), "usps_priority");
    rate.servicelevel.name = "Priority Mail";
    EXPECT_EQ(rateServiceName(rate), "Priority Mail");
    EXPECT_EQ(ratePrice(rate), "$7.50");
    // There is no transit line without estimatedDays. Only 1 takes the singular, and zero and
    // negative counts are printed as they are.
    EXPECT_EQ(rateTransitLine(rate), std::nullopt);
    for (auto [days, text] : std::vector<std::pair<int, std::string>>{
             {1, "1 day transit"}, {0, "0 days transit"}, {2, "2 days transit"}, {-1, "-1 days transit"}}) {
        rate.estimatedDays = days;
        EXPECT_EQ(rateTransitLine(rate), text);
    }
}

TEST(SectionTextsTest, Customs_TitlesCaptionSignerAndSubtotal)
{
    EXPECT_EQ(customsPickerTitle(CustomsItemType::Gold), "Numismatic Study Item - HS Code 71189000  (Gold)");
    EXPECT_EQ(customsPickerTitle(CustomsItemType::ReadingMaterial), "Reading Material HS Code 4901.10.0040");
    EXPECT_EQ(customsPickerTitle(CustomsItemType::InvestmentGold),
              "Investment Gold Coin. ex-legal tender. 0% Duty, 0% VAT (VAT Notice 702/21A)");
    EXPECT_EQ(customsCaption(CustomsItemType::ReadingMaterial),
              "Declared as “Reading Material - HS Code 4901.10.0040”, merchandise, return if undeliverable. A "
              "commercial invoice prints to the document printer with the label.");
    // The InvestmentGold caption uses the numismatic declaration, not its own picker title.
    EXPECT_TRUE(customsCaption(CustomsItemType::InvestmentGold)
                    .starts_with("Declared as “Numismatic Study Item - HS Code 71189000”, merchandise"));

    ShippoAddress sender;
    // An empty sender name gets a fixed placeholder; a set name is used as is.
    EXPECT_EQ(signerPlaceholder(sender), "Northvale");
    sender.name = "Jo Shop";
    EXPECT_EQ(signerPlaceholder(sender), "Jo Shop");
    EXPECT_EQ(paperworkExplanation("Ann"), "Pick what's in this shipment for Ann — this goes on the label's customs "
                                           "form and the commercial invoice, then rates load.");

    // Only text that reads whole as a number counts, shown with two decimals and its sign kept.
    // Empty text, surrounding spaces and letters all fall back to 25.00.
    for (auto [value, subtotal] : std::vector<std::pair<std::string, std::string>>{{"40.5", "Subtotal: $40.50"},
                                                                                   {"", "Subtotal: $25.00"},
                                                                                   {" 40", "Subtotal: $25.00"},
                                                                                   {"40 ", "Subtotal: $25.00"},
                                                                                   {"abc", "Subtotal: $25.00"},
                                                                                   {"-3", "Subtotal: $-3.00"}}) {
        EXPECT_EQ(subtotalText(value), subtotal) << value;
    }
    // invoiceValue reads the same text as a number, 40.5 here.
    EXPECT_EQ(invoiceValue("40.5"), 40.5);
}
