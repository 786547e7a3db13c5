/*
 * Tests the address-validation helpers end to end: the verdict and status text read from a
 * validated answer, the merge of that answer into the address the user typed, the exact text of
 * the rewrite alert, and the notices that depend on the entered weight. The two local helpers
 * build the inputs, a fully filled typed address and a validated answer, so each expectation can
 * tell which side a field came from.
 */
#include "core/label/Validation.h"

#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/label/AlertTexts.h"

using namespace postwick::label;
using namespace postwick::shipping;
using testing::ElementsAre;

namespace {

// Every field is filled with a distinct value, so a test can see whether a merged field came from
// here or from the validated answer.
ShippoAddress typed()
{
    return {"Ann", "Acme", "PO Box 239", "Apt 4B", "Reno", "NV", "89501", "US", "555", "a@example.com"};
}

// Leaves validationResults absent when both the verdict and the messages are absent, so that case
// is the same as a default-constructed answer.
ShippoValidatedAddress answer(std::optional<bool> valid, std::optional<std::vector<ShippoMessage>> messages = {})
{
    ShippoValidatedAddress a;
    if (valid || messages) {
        a.validationResults = ShippoValidationResults{valid, std::move(messages)};
    }
    return a;
}

} // namespace

// Only an explicit true verdict is valid; an absent verdict or absent results count as invalid.
// The expected status texts show that the first message whose text is present is used even when
// that text is empty (so "Later" is never reached), and that the stock sentence is used only when
// no message carries text.
TEST(ValidationTest, Verdict_AndInvalidStatus)
{
    EXPECT_TRUE(Validation::isValid(answer(true)));
    EXPECT_FALSE(Validation::isValid(answer(false)));
    EXPECT_FALSE(Validation::isValid(answer(std::nullopt, std::vector<ShippoMessage>{})));
    EXPECT_FALSE(Validation::isValid(ShippoValidatedAddress{}));

    const std::string stock = "Address could not be validated.";
    EXPECT_EQ(Validation::invalidStatus(ShippoValidatedAddress{}), stock);
    EXPECT_EQ(Validation::invalidStatus(answer(false)), stock);
    EXPECT_EQ(Validation::invalidStatus(answer(false, std::vector<ShippoMessage>{{{}, {}, std::nullopt}})), stock);
    EXPECT_EQ(Validation::invalidStatus(
                  answer(false, std::vector<ShippoMessage>{{{}, {}, std::nullopt}, {{}, {}, ""}, {{}, {}, "Later"}})),
              "");
    EXPECT_EQ(Validation::invalidStatus(answer(false, std::vector<ShippoMessage>{{{}, {}, "Unknown street"}})),
              "Unknown street");
}

// The answer's street1 and zip win, an empty city falls back to the typed one, a present but empty
// street2 replaces "Apt 4B", and the answer's country is ignored.
TEST(ValidationTest, UspsVersion_TakesFilledFieldsAndAnyPresentStreet2)
{
    ShippoValidatedAddress a = answer(true);
    a.street1 = "PO BOX 23";
    a.street2 = "";
    a.city = "";
    a.zip = "89501-1234";
    a.country = "CA"; // never used
    const ShippoAddress usps = Validation::uspsVersion(typed(), a);
    EXPECT_EQ(usps.street1, "PO BOX 23");
    EXPECT_EQ(usps.street2, "");
    EXPECT_EQ(usps.city, "Reno");
    EXPECT_EQ(usps.state, "NV");
    EXPECT_EQ(usps.zip, "89501-1234");
    EXPECT_EQ(usps.country, "US");
    EXPECT_EQ(usps.name, "Ann");
    EXPECT_EQ(usps.email, "a@example.com");

    // An absent street2 in the answer keeps the typed "Apt 4B".
    a.street2.reset();
    EXPECT_EQ(Validation::uspsVersion(typed(), a).street2, "Apt 4B");

    // keptAsTyped keeps every typed field but adopts the answer's zip when it is non-empty; with
    // an empty zip the result equals the typed address unchanged.
    ShippoAddress kept = typed();
    kept.zip = "89501-1234";
    EXPECT_EQ(Validation::keptAsTyped(typed(), a), kept);
    a.zip = "";
    EXPECT_EQ(Validation::keptAsTyped(typed(), a), typed());
}

// Dropped tokens are joined with ", ", and when both street2 values are empty their lines are left
// out instead of shown blank.
TEST(ValidationTest, RewriteAlert_ExactTextWithAndWithoutStreet2)
{
    const auto both = rewriteAlert({"239"}, "PO Box 239", "Apt 4B", "PO BOX 23", "APT 4B");
    EXPECT_EQ(both.title, "USPS Rewrote This Address");
    EXPECT_EQ(both.message, "USPS standardization DROPPED: 239\n\nYou typed:\nPO Box 239\nApt 4B\n\n"
                            "USPS version:\nPO BOX 23\nAPT 4B\n\nWhich should ship?");
    EXPECT_THAT(both.buttons, ElementsAre("Keep What I Typed", "Use USPS Version"));

    const auto single = rewriteAlert({"12", "239"}, "PO Box 239", "", "PO BOX 23", "");
    EXPECT_EQ(single.message, "USPS standardization DROPPED: 12, 239\n\nYou typed:\nPO Box 239\n\n"
                              "USPS version:\nPO BOX 23\n\nWhich should ship?");
}

// A weight of 0 asks for the scale; any positive weight, even half a pound, asks only for the
// remaining package details.
TEST(ValidationTest, Notices_ByWeight)
{
    EXPECT_EQ(Validation::incompleteNotice(0),
              "Address valid — add a weight (put the package on the scale and press Weigh) and rates will load.");
    EXPECT_EQ(Validation::incompleteNotice(1), "Address valid — complete the package details to get rates.");
    EXPECT_EQ(Validation::internationalNotice(0),
              "Add a weight (put the package on the scale and press Weigh) and international rates will load.");
    EXPECT_EQ(Validation::internationalNotice(0.5), "Complete the package details to get rates.");
}
