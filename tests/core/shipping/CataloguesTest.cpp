/*
 * Checks the fixed shipping catalogues: carriers, service classes, service options, built-in
 * mailpieces and their menu sections, preset boxes, and how MailpieceSelection values compare.
 * Most tests walk the whole catalogue and check rules for every entry: every raw value parses back
 * to its entry, lists have no overlap, and tokens carry their carrier's prefix. Others pin the
 * exact menu order and single strings.
 */
#include <algorithm>
#include <set>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/shipping/BuiltinBoxes.h"
#include "core/shipping/BuiltinMailpiece.h"
#include "core/shipping/Carrier.h"
#include "core/shipping/MailpieceSelection.h"
#include "core/shipping/ServiceClass.h"
#include "core/shipping/ServiceOption.h"
#include "core/text/Characters.h"

using namespace postwick::shipping;
using testing::ElementsAre;

namespace {

// A linear search; only used for equality.
template <class T>
bool contains(const std::vector<T>& list, T value)
{
    return std::find(list.begin(), list.end(), value) != list.end();
}

bool startsWith(std::string_view text, std::string_view prefix)
{
    // substr clamps a prefix longer than the text, so a short text compares unequal instead of
    // throwing.
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

TEST(CataloguesTest, Carrier_RawValuesAreExactLowerCaseTokens)
{
    // USPS comes first, and no other carrier exists.
    EXPECT_THAT(allCarriers(), ElementsAre(Carrier::Usps, Carrier::Fedex));
    EXPECT_EQ(carrierFromRawValue("fedex"), Carrier::Fedex);
    EXPECT_EQ(carrierFromRawValue("usps"), Carrier::Usps);
    // Parsing is exact: a different case or an empty token gives nothing.
    EXPECT_EQ(carrierFromRawValue("FedEx"), std::nullopt);
    EXPECT_EQ(carrierFromRawValue(""), std::nullopt);
}

TEST(CataloguesTest, ServiceClass_EachClassInExactlyOneListMatchingItsTokenAndDestination)
{
    ASSERT_EQ(allServiceClasses().size(), 20U);
    std::set<std::string_view> tokens;
    std::set<std::string_view> names;
    for (const ServiceClass serviceClass : allServiceClasses()) {
        const std::string_view token = rawValue(serviceClass);
        tokens.insert(token);
        names.insert(displayName(serviceClass));
        // Each token parses back to its own class.
        EXPECT_EQ(serviceClassFromRawValue(token), serviceClass) << token;

        // Two carriers by two destinations gives four lists, and each class must be in exactly one
        // of them.
        int lists = 0;
        for (const Carrier carrier : allCarriers()) {
            for (const bool international : {false, true}) {
                if (!contains(serviceClassesFor(carrier, international), serviceClass)) {
                    continue;
                }
                ++lists;
                // For example "usps_priority" is in a USPS list.
                EXPECT_TRUE(startsWith(token, std::string(rawValue(carrier)) + "_")) << token;
                // A token contains "international" exactly when it is in an international list.
                EXPECT_EQ(token.find("international") != std::string_view::npos, international) << token;
            }
        }
        EXPECT_EQ(lists, 1) << token;
    }
    // No two classes share a token or a display name.
    EXPECT_EQ(tokens.size(), 20U);
    EXPECT_EQ(names.size(), 20U);
}

TEST(CataloguesTest, ServiceClass_ListsKeepMenuOrder)
{
    using enum ServiceClass;
    // The four lists hold 4 + 3 + 8 + 5 = 20 classes, all of them once.
    EXPECT_THAT(serviceClassesFor(Carrier::Usps, false), ElementsAre(Priority, GroundAdvantage, Express, MediaMail));
    EXPECT_THAT(serviceClassesFor(Carrier::Usps, true), ElementsAre(FirstClassIntl, PriorityIntl, ExpressIntl));
    EXPECT_THAT(serviceClassesFor(Carrier::Fedex, false),
                ElementsAre(FedexGround, FedexHomeDelivery, Fedex2Day, Fedex2DayAM, FedexExpressSaver,
                            FedexStandardOvernight, FedexPriorityOvernight, FedexFirstOvernight));
    // Ground to Canada and Mexico comes last although it is declared first.
    EXPECT_THAT(
        serviceClassesFor(Carrier::Fedex, true),
        ElementsAre(FedexIntlEconomy, FedexIntlPriority, FedexIntlPriorityExpress, FedexIntlFirst, FedexIntlGround));
}

TEST(CataloguesTest, ServiceClass_RawValueIsTheExactServiceLevelToken)
{
    EXPECT_EQ(serviceClassFromRawValue("usps_priority"), ServiceClass::Priority);
    EXPECT_EQ(serviceClassFromRawValue("USPS_PRIORITY"), std::nullopt);
    EXPECT_EQ(serviceClassFromRawValue(""), std::nullopt);
    EXPECT_EQ(rawValue(ServiceClass::FirstClassIntl), "usps_first_class_package_international_service");
    EXPECT_EQ(displayName(ServiceClass::Fedex2DayAM), "FedEx 2Day A.M.");
    EXPECT_EQ(displayName(ServiceClass::FedexIntlGround), "FedEx International Ground (CA/MX)");
}

TEST(CataloguesTest, ServiceOption_CarriersOfferTheirOwnOptionsAndBothOfferAdult)
{
    using enum ServiceOption;
    // Both lists end with Adult.
    EXPECT_THAT(serviceOptionsFor(Carrier::Usps), ElementsAre(Tracking, Signature, Certified, Adult));
    EXPECT_THAT(serviceOptionsFor(Carrier::Fedex), ElementsAre(FedexNone, FedexIndirect, FedexDirect, Adult));
    for (const ServiceOption option : allServiceOptions()) {
        const std::string_view name = rawValue(option);
        EXPECT_EQ(serviceOptionFromRawValue(name), option);
        const bool usps = contains(serviceOptionsFor(Carrier::Usps), option);
        const bool fedex = contains(serviceOptionsFor(Carrier::Fedex), option);
        EXPECT_TRUE(usps || fedex) << name;
        // Apart from Adult, an option belongs to FedEx exactly when its raw value starts with
        // "fedex", and is offered by only one carrier.
        if (option != Adult) {
            EXPECT_EQ(fedex, startsWith(name, "fedex")) << name;
            EXPECT_NE(usps, fedex) << name;
        }
    }
    // Raw values are camel case; a name without its prefix or with another case is refused.
    EXPECT_EQ(serviceOptionFromRawValue("fedexDirect"), FedexDirect);
    EXPECT_EQ(serviceOptionFromRawValue("direct"), std::nullopt);
    EXPECT_EQ(serviceOptionFromRawValue("Tracking"), std::nullopt);
}

TEST(CataloguesTest, ServiceOption_MenuTitles)
{
    using enum ServiceOption;
    const std::pair<ServiceOption, std::string_view> titles[] = {
        {Tracking, "USPS Tracking"},
        {Signature, "Signature Confirmation"},
        {Certified, "Certified Mail"},
        {Adult, "Adult Signature Required"},
        {FedexNone, "No Signature Required"},
        {FedexIndirect, "Indirect Signature Required"},
        {FedexDirect, "Direct Signature Required"},
    };
    // The table must cover every option, seven in all.
    ASSERT_EQ(std::size(titles), allServiceOptions().size());
    for (const auto& [option, expected] : titles) {
        EXPECT_EQ(title(option), expected);
    }
}

TEST(CataloguesTest, BuiltinMailpiece_SectionsGroupEachCarriersOwnPackaging)
{
    using enum BuiltinMailpiece;
    const auto& usps = mailpieceSectionsFor(Carrier::Usps);
    const auto& fedex = mailpieceSectionsFor(Carrier::Fedex);
    ASSERT_EQ(usps.size(), 3U);
    ASSERT_EQ(fedex.size(), 3U);
    for (const auto& group : usps) {
        // Every USPS group has three pieces; FedEx's groups have one, five and five.
        EXPECT_EQ(group.size(), 3U);
    }
    // The menu shows each group in this order.
    EXPECT_THAT(usps[0], ElementsAre(Package, OversizedPackage, LargeEnvelope));
    EXPECT_THAT(usps[1], ElementsAre(FlatRateEnvelope, LegalFlatRateEnvelope, PaddedFlatRateEnvelope));
    EXPECT_THAT(usps[2], ElementsAre(SmallFlatRateBox, MediumFlatRateBox, LargeFlatRateBox));
    EXPECT_THAT(fedex[0], ElementsAre(Package));
    EXPECT_THAT(fedex[1], ElementsAre(FedexEnvelope, FedexSmallPak, FedexLargePak, FedexPaddedPak, FedexXLPak));
    EXPECT_THAT(fedex[2], ElementsAre(FedexSmallBox, FedexMediumBox, FedexLargeBox, FedexExtraLargeBox, FedexTube));

    for (const BuiltinMailpiece piece : allBuiltinMailpieces()) {
        // Counts the groups in a carrier's sections that contain this piece.
        const auto inSections = [&](const std::vector<std::vector<BuiltinMailpiece>>& sections) {
            return std::count_if(sections.begin(), sections.end(),
                                 [&](const auto& group) { return contains(group, piece); });
        };
        const auto offeredByUsps = inSections(usps);
        const auto offeredByFedex = inSections(fedex);
        // Each piece is in one group; only the plain package is offered by both carriers.
        EXPECT_LE(offeredByUsps, 1);
        EXPECT_LE(offeredByFedex, 1);
        // Only Package counts twice: once for each carrier.
        EXPECT_EQ(offeredByUsps + offeredByFedex, piece == Package ? 2 : 1) << rawValue(piece);
        // A template belongs to the carrier that offers the piece.
        if (const auto token = shippoTemplate(piece)) {
            // Package, the piece both carriers offer, has no template, so the USPS count alone
            // picks the prefix.
            EXPECT_TRUE(startsWith(*token, offeredByUsps ? "USPS_" : "FedEx_")) << *token;
        }
        EXPECT_EQ(builtinMailpieceFromRawValue(rawValue(piece)), piece);
        EXPECT_FALSE(displayName(piece).empty());
        EXPECT_FALSE(iconResource(piece).empty());
    }
}

TEST(CataloguesTest, BuiltinMailpiece_TemplatesAndOddEntries)
{
    using enum BuiltinMailpiece;
    std::set<std::string_view> templates;
    for (const BuiltinMailpiece piece : allBuiltinMailpieces()) {
        // Pieces sized by their dimensions have no template; every other piece has one.
        const bool byDimensions = piece == Package || piece == OversizedPackage || piece == LargeEnvelope;
        EXPECT_EQ(shippoTemplate(piece).has_value(), !byDimensions) << rawValue(piece);
        if (const auto token = shippoTemplate(piece)) {
            templates.insert(*token);
        }
    }
    // USPS has 9 pieces and FedEx 11, Package shared, so 19 in all; less the 3 sized by dimensions
    // leaves 16. Sixteen distinct templates means no two pieces share one.
    EXPECT_EQ(templates.size(), 16U);
    // The small pak maps to "_2" and the large one to "_1".
    EXPECT_EQ(shippoTemplate(FedexSmallPak), "FedEx_Pak_2");
    EXPECT_EQ(shippoTemplate(FedexLargePak), "FedEx_Pak_1");
    EXPECT_EQ(shippoTemplate(MediumFlatRateBox), "USPS_MediumFlatRateBox1");
    // The tube has no icon of its own and shares Package's.
    EXPECT_EQ(iconResource(FedexTube), iconResource(Package));
    EXPECT_EQ(builtinMailpieceFromRawValue("fedexXLPak"), FedexXLPak);
    EXPECT_EQ(builtinMailpieceFromRawValue("FedEx_XL_Pak"), std::nullopt);
    EXPECT_EQ(subtitle(MediumFlatRateBox), "For Priority Mail Flat Rate Box packaging");
    EXPECT_EQ(subtitle(Package), "Length + girth cannot exceed 108\"");
    // "¾" and "®" are one character each.
    EXPECT_EQ(subtitle(LargeEnvelope), "Maximum size \u00BE\" thick, 12\" tall, or 15\" long");
    // The count is in characters, not bytes: in UTF-8, "¾" takes two bytes but counts as one.
    EXPECT_EQ(postwick::text::characterCount(subtitle(LargeEnvelope)), 44U);
    EXPECT_EQ(subtitle(FedexTube), "For FedEx\u00AE Tube packaging");
}

TEST(CataloguesTest, BuiltinBoxes_FindsRowsById)
{
    const auto& boxes = BuiltinBoxes::all();
    std::vector<std::string> ids;
    for (const PresetBox& row : boxes) {
        ids.push_back(row.id);
    }
    // Rows are kept in this order.
    EXPECT_THAT(ids, ElementsAre("uline-s-5147", "uline-s-5632", "uline-s-5148", "uline-s-1611"));
    EXPECT_EQ(boxes.back().name, "Jiffy Rigi Bag #2 - S-1611");
    const PresetBox* box = BuiltinBoxes::find("uline-s-5632");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->length, "12");
    EXPECT_EQ(box->width, "7.25");
    EXPECT_EQ(box->height, "0.75");
    // An unknown id gives nullptr rather than throwing.
    EXPECT_EQ(BuiltinBoxes::find("uline-s-9999"), nullptr);
}

TEST(CataloguesTest, MailpieceSelection_EqualByCaseAndPayload)
{
    const auto preset = MailpieceSelection::preset("uline-s-5632");
    EXPECT_EQ(preset, MailpieceSelection::preset("uline-s-5632"));
    EXPECT_NE(preset, MailpieceSelection::preset("uline-s-5148"));
    // The kind of selection counts, not only its text: the built-in Package never equals any
    // preset.
    EXPECT_NE(MailpieceSelection::builtin(BuiltinMailpiece::Package), MailpieceSelection::preset("package"));
    EXPECT_NE(MailpieceSelection::builtin(BuiltinMailpiece::Package), MailpieceSelection::preset(""));
    EXPECT_NE(MailpieceSelection::builtin(BuiltinMailpiece::Package),
              MailpieceSelection::custom("6F9619FF-8B86-D011-B42D-00C04FC964FF"));

    const auto upper = MailpieceSelection::custom("6F9619FF-8B86-D011-B42D-00C04FC964FF");
    const auto lower = MailpieceSelection::custom("6f9619ff-8b86-d011-b42d-00c04fc964ff");
    // Custom ids compare without case, and their hashes agree, so either spelling finds the same
    // key.
    EXPECT_EQ(upper, lower);
    EXPECT_EQ(std::hash<MailpieceSelection>{}(upper), std::hash<MailpieceSelection>{}(lower));
    // The id keeps the case it was created with.
    EXPECT_EQ(upper.customBoxId(), "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // A custom selection has no preset id.
    EXPECT_EQ(upper.presetId(), std::nullopt);

    // A preset that names no row is a valid value that resolves to nothing.
    const auto unknown = MailpieceSelection::preset("gone");
    // The preset keeps its id, and looking up that id finds no row.
    EXPECT_EQ(BuiltinBoxes::find(*unknown.presetId()), nullptr);
}
