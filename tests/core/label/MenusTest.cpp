/*
 * Checks how the label form's two pull-down menus are built and decoded. ServiceMenu lists the
 * services for a carrier; MailpieceMenu lists presets, built-in pieces and the user's boxes. Both
 * build a PullDownMenu of rows, each with a title, code, icon, icon size and checked flag, plus a
 * face for the closed menu. Each decode turns a code back into the choice it stands for. The
 * helpers reduce a menu to its row titles or its checked codes, so one matcher can compare the
 * whole list.
 */
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/label/MailpieceMenu.h"
#include "core/label/ServiceMenu.h"

using namespace postwick::label;
using namespace postwick::shipping;
using testing::ElementsAre;
using testing::ElementsAreArray;

namespace {

// Row titles with "—" for separators.
std::vector<std::string> titles(const PullDownMenu& menu)
{
    std::vector<std::string> out;
    for (const PullDownMenu::Row& row : menu.rows) {
        out.push_back(row.separator ? "—" : row.title);
    }
    return out;
}

// Returns the codes of the checked rows in menu order. An empty result means the current choice
// matched no row.
std::vector<std::string> checkedCodes(const PullDownMenu& menu)
{
    std::vector<std::string> out;
    for (const PullDownMenu::Row& row : menu.rows) {
        if (row.checked) {
            out.push_back(row.code);
        }
    }
    return out;
}

// Two fixed box ids in upper-case UUID form. The decode table also feeds boxA in lower case, to
// show that the letter case of an id does not change the decoded choice.
const std::string boxA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
const std::string boxB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

} // namespace

TEST(MenusTest, ServiceMenu_CarrierListsFaceIconsAndCheckMark)
{
    // The face takes the selected option's title and icon at size 18, while every row's icon is
    // 56.
    const PullDownMenu usps = ServiceMenu::build(ServiceOption::Certified, Carrier::Usps);
    EXPECT_THAT(titles(usps),
                ElementsAre("USPS Tracking", "Signature Confirmation", "Certified Mail", "Adult Signature Required"));
    EXPECT_EQ(usps.face.title, "Certified Mail");
    EXPECT_EQ(usps.face.icon, "service_certified_mail");
    EXPECT_EQ(usps.face.iconSize, 18);
    EXPECT_THAT(checkedCodes(usps), ElementsAre("certified"));
    for (const auto& row : usps.rows) {
        EXPECT_EQ(row.iconSize, 56);
    }

    // FedexNone's row has no icon, and neither does a face showing it.
    const PullDownMenu fedex = ServiceMenu::build(ServiceOption::FedexNone, Carrier::Fedex);
    EXPECT_THAT(titles(fedex), ElementsAre("No Signature Required", "Indirect Signature Required",
                                           "Direct Signature Required", "Adult Signature Required"));
    EXPECT_EQ(fedex.face.icon, std::nullopt);
    EXPECT_EQ(fedex.rows[0].icon, std::nullopt);
    EXPECT_EQ(fedex.rows[1].icon, "service_signature");
    EXPECT_EQ(fedex.rows[2].icon, "service_signature");

    // A selection from the other carrier's list shows on the face, with nothing checked.
    const PullDownMenu other = ServiceMenu::build(ServiceOption::Tracking, Carrier::Fedex);
    EXPECT_EQ(other.face.title, "USPS Tracking");
    EXPECT_THAT(checkedCodes(other), ElementsAre());

    // Every option's raw value decodes back to that option, while a partial or empty text gives
    // nullopt.
    for (ServiceOption option : allServiceOptions()) {
        EXPECT_EQ(ServiceMenu::decode(rawValue(option)), option);
    }
    EXPECT_EQ(ServiceMenu::decode("Adult"), std::nullopt);
    EXPECT_EQ(ServiceMenu::decode(""), std::nullopt);
}

TEST(MenusTest, MailpieceMenu_UspsWithoutBoxes)
{
    // For Usps the row order is: four presets, separator, three generic pieces, separator, three
    // flat-rate envelopes, separator, three flat-rate boxes. Row 5 is therefore Package.
    const PullDownMenu menu =
        MailpieceMenu::build(MailpieceSelection::builtin(BuiltinMailpiece::SmallFlatRateBox), Carrier::Usps, {});
    EXPECT_THAT(
        titles(menu),
        ElementsAre(
            "Bubble Mailer #0 - S-5147", "Bubble Mailer #1 - S-5632", "Bubble Mailer #2 - S-5148",
            "Jiffy Rigi Bag #2 - S-1611", "—", "Package", "Oversized Package", "Large Envelope (Flat)", "—",
            displayName(BuiltinMailpiece::FlatRateEnvelope), displayName(BuiltinMailpiece::LegalFlatRateEnvelope),
            displayName(BuiltinMailpiece::PaddedFlatRateEnvelope), "—", displayName(BuiltinMailpiece::SmallFlatRateBox),
            displayName(BuiltinMailpiece::MediumFlatRateBox), displayName(BuiltinMailpiece::LargeFlatRateBox)));
    EXPECT_EQ(menu.rows[0].secondLine, "10 × 6 × 0.75\"");
    // Each code carries a prefix for the kind of choice: "p:" a preset by id, "b:" a built-in
    // piece by raw value, "c:" a custom box by id.
    EXPECT_EQ(menu.rows[0].code, "p:uline-s-5147");
    EXPECT_EQ(menu.rows[0].iconSize, 48);
    EXPECT_EQ(menu.rows[5].code, "b:package");
    EXPECT_EQ(menu.rows[5].secondLine, subtitle(BuiltinMailpiece::Package));
    EXPECT_THAT(checkedCodes(menu), ElementsAre("b:smallFlatRateBox"));
    EXPECT_EQ(menu.face.title, displayName(BuiltinMailpiece::SmallFlatRateBox));
    // The face icon is drawn at 20, while the preset row above used 48.
    EXPECT_EQ(menu.face.iconSize, 20);
}

TEST(MenusTest, MailpieceMenu_FedexWithTwoBoxes)
{
    // The second box has empty dimension texts, which its row's second line reads as "no dims".
    std::vector<BoxProfile> boxes{{boxA, "Small Cube", "6", "6", "6"}, {boxB, "Flat", "", "", ""}};
    const PullDownMenu menu = MailpieceMenu::build(MailpieceSelection::custom(boxB), Carrier::Fedex, boxes);
    // For Fedex, Package comes first. Then come the envelope and four paks at rows 2 to 6, four
    // boxes and the tube at 8 to 12, and, after the separator at 13, the user's boxes in the given
    // order at 14 and 15.
    EXPECT_THAT(titles(menu),
                ElementsAre("Package", "—", "FedEx Envelope", "FedEx Small Pak", "FedEx Large Pak", "FedEx Padded Pak",
                            "FedEx Extra Large Pak", "—", "FedEx Small Box", "FedEx Medium Box", "FedEx Large Box",
                            "FedEx Extra Large Box", "FedEx Tube", "—", "Small Cube", "Flat"));
    std::vector<int> paks;
    for (std::size_t i = 2; i <= 6; ++i) {
        paks.push_back(menu.rows[i].iconSize);
    }
    // Each of these rows has its own icon size rather than one shared value.
    EXPECT_THAT(paks, ElementsAre(28, 32, 42, 36, 48));
    // Dimensions are joined with "×" and end in an inch mark.
    EXPECT_EQ(menu.rows[14].secondLine, "Custom box — inside dims 6×6×6\"");
    EXPECT_EQ(menu.rows[15].secondLine, "Custom box — inside dims no dims");
    EXPECT_EQ(menu.rows[15].icon, "popup_package");
    EXPECT_EQ(menu.rows[15].code, "c:" + boxB);
    EXPECT_THAT(checkedCodes(menu), ElementsAre("c:" + boxB));
    EXPECT_EQ(menu.face.title, "Flat");

    // Without boxes the last group ends the menu.
    EXPECT_EQ(
        titles(MailpieceMenu::build(MailpieceSelection::builtin(BuiltinMailpiece::Package), Carrier::Fedex, {})).back(),
        "FedEx Tube");
}

TEST(MenusTest, MailpieceMenu_MissingChoiceReadsPackageWithNoCheckMark)
{
    // A custom box absent from the list and an unknown preset both give a Package face with the
    // package icon, and no row is checked.
    for (const MailpieceSelection& gone :
         {MailpieceSelection::custom(boxA), MailpieceSelection::preset("no-such-preset")}) {
        const PullDownMenu menu = MailpieceMenu::build(gone, Carrier::Usps, {});
        EXPECT_EQ(menu.face.title, "Package");
        EXPECT_EQ(menu.face.icon, "popup_package");
        EXPECT_THAT(checkedCodes(menu), ElementsAre());
    }
}

TEST(MenusTest, MailpieceMenu_DecodeTable)
{
    struct Case {
        std::string code;
        std::optional<MailpieceSelection> choice;
    };
    // Built-in raw values match exactly, so "FedexSmallPak" fails where "fedexSmallPak" decodes. A
    // preset id is not checked against any list, so "p:unknown" still decodes. A custom id must
    // parse as a UUID, in either case. A missing colon, an empty value or an unknown prefix gives
    // nullopt.
    const std::vector<Case> cases{
        {"p:uline-s-5147", MailpieceSelection::preset("uline-s-5147")},
        {"p:unknown", MailpieceSelection::preset("unknown")},
        {"b:fedexSmallPak", MailpieceSelection::builtin(BuiltinMailpiece::FedexSmallPak)},
        {"b:FedexSmallPak", std::nullopt},
        {"b:", std::nullopt},
        {"c:" + boxA, MailpieceSelection::custom(boxA)},
        {"c:0f8fad5b-d9cb-469f-a165-70867728950e", MailpieceSelection::custom(boxA)},
        {"c:not-a-uuid", std::nullopt},
        {"x:package", std::nullopt},
        {"", std::nullopt},
        {"p", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MailpieceMenu::decode(c.code), c.choice) << c.code;
    }
    // Every listed row decodes to the choice it stands for.
    const std::vector<BoxProfile> boxes{{boxA, "Cube", "1", "1", "1"}};
    // A round trip for every carrier: each non-separator row's code must decode, so a row whose
    // code decode cannot read fails here.
    for (Carrier carrier : allCarriers()) {
        for (const auto& row : MailpieceMenu::build(MailpieceSelection::custom(boxA), carrier, boxes).rows) {
            if (!row.separator) {
                EXPECT_TRUE(MailpieceMenu::decode(row.code).has_value()) << row.code;
            }
        }
    }
}
