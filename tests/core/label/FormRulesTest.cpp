/*
 * Checks the label form's free rule functions with literal inputs and no shared state. They decide
 * whether a country text counts as abroad, which service class fits a carrier and destination, and
 * when a flat-rate mailpiece locks the form. They also fill a sender address from a profile plus
 * fallbacks and decide whether the form holds enough to buy.
 */
#include "core/label/FormRules.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

using namespace postwick::label;
using namespace postwick::shipping;

TEST(FormRulesTest, IsInternational_ExactUpperCasedCountry)
{
    // Only an exact match after upper-casing counts as domestic. So the empty text is domestic,
    // while a padded " US" or "U.S." counts as abroad.
    for (const char* domestic : {"", "US", "us", "Usa", "USA", "united states", "UNITED STATES"}) {
        EXPECT_FALSE(isInternational(domestic)) << domestic;
    }
    for (const char* abroad : {"CA", " US", "US ", "U.S.", "United States of America"}) {
        EXPECT_TRUE(isInternational(abroad)) << abroad;
    }
}

TEST(FormRulesTest, ClassForDestination_KeepsOfferedClassElseCarrierDefault)
{
    struct Case {
        ServiceClass current;
        Carrier carrier;
        bool international;
        ServiceClass expected;
    };
    // A class the carrier offers for that destination stays. Otherwise the carrier's counterpart
    // is chosen: Priority for Usps abroad becomes PriorityIntl, Priority under Fedex at home
    // becomes Fedex2Day, and FedexGround abroad becomes FedexIntlPriority.
    const std::vector<Case> cases{
        {ServiceClass::Priority, Carrier::Usps, true, ServiceClass::PriorityIntl},
        {ServiceClass::PriorityIntl, Carrier::Usps, false, ServiceClass::Priority},
        {ServiceClass::MediaMail, Carrier::Usps, false, ServiceClass::MediaMail},
        {ServiceClass::ExpressIntl, Carrier::Usps, true, ServiceClass::ExpressIntl},
        {ServiceClass::Priority, Carrier::Fedex, false, ServiceClass::Fedex2Day},
        {ServiceClass::FedexGround, Carrier::Fedex, true, ServiceClass::FedexIntlPriority},
        {ServiceClass::FedexIntlGround, Carrier::Fedex, true, ServiceClass::FedexIntlGround},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classForDestination(c.current, c.carrier, c.international), c.expected)
            << rawValue(c.current) << " " << rawValue(c.carrier) << " " << c.international;
    }
}

TEST(FormRulesTest, FlatRateLock_OnlyUspsWithTheSixFlatRatePieces)
{
    for (BuiltinMailpiece piece : allBuiltinMailpieces()) {
        // The range test relies on the six flat-rate pieces being declared next to each other in
        // BuiltinMailpiece, from FlatRateEnvelope to LargeFlatRateBox. Reordering that enum
        // changes which pieces this expects to lock.
        const bool flatRate =
            piece >= BuiltinMailpiece::FlatRateEnvelope && piece <= BuiltinMailpiece::LargeFlatRateBox;
        EXPECT_EQ(flatRateLocked(Carrier::Usps, MailpieceSelection::builtin(piece)), flatRate) << rawValue(piece);
        EXPECT_FALSE(flatRateLocked(Carrier::Fedex, MailpieceSelection::builtin(piece))) << rawValue(piece);
    }
    // A preset is not locked, even under Usps.
    EXPECT_FALSE(flatRateLocked(Carrier::Usps, MailpieceSelection::preset("uline-s-5147")));
}

TEST(FormRulesTest, SenderAddress_FallbacksOnlyForEmptyTexts)
{
    // Without a profile the address is empty except for country "US", and the two fallbacks fill
    // email and phone.
    const ShippoAddress none = senderAddress(std::nullopt, "desk@example.com", "555");
    EXPECT_EQ(none.country, "US");
    EXPECT_EQ(none.name, "");
    EXPECT_EQ(none.email, "desk@example.com");
    EXPECT_EQ(none.phone, "555");

    ShippoAddress profile;
    profile.name = "Shop";
    profile.email = " ";
    // Fallbacks replace only empty texts, so the profile's email " " is kept untrimmed. The phone
    // stays empty because both the profile's phone and the fallback are empty.
    const ShippoAddress filled = senderAddress(profile, "desk@example.com", "");
    EXPECT_EQ(filled.email, " ");
    EXPECT_EQ(filled.phone, "");
}

TEST(FormRulesTest, FormComplete_NeedsSenderRecipientBasicsAndWeight)
{
    ShippoAddress sender;
    sender.street1 = "1 Dock Rd";
    ShippoAddress recipient;
    recipient.name = "Ann";
    recipient.street1 = "5 Elm";
    recipient.city = "Reno";
    recipient.zip = "89501";
    // Any positive weight passes, while zero fails.
    EXPECT_TRUE(formComplete(sender, recipient, 0.1));
    EXPECT_FALSE(formComplete(sender, recipient, 0));
    EXPECT_FALSE(formComplete(std::nullopt, recipient, 1));
    // A sender whose fields are all empty fails like a missing one; in the passing case, street1
    // alone is enough.
    EXPECT_FALSE(formComplete(ShippoAddress{}, recipient, 1));
    ShippoAddress noZip = recipient;
    noZip.zip.clear();
    EXPECT_FALSE(formComplete(sender, noZip, 1));
    // Neither state nor country is required of the recipient.
    ShippoAddress noState = recipient;
    noState.state.clear();
    noState.country.clear();
    EXPECT_TRUE(formComplete(sender, noState, 1));
}
