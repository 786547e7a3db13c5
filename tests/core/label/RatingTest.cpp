/*
 * Exercises the rating step of buying a label. Rating::check validates a RatingForm and returns
 * the first failing message, or asks for the customs sheet. Rating::request turns the form into a
 * ShippoRatesRequest, carrierRatesByPrice filters and orders the carrier's answer, and pick
 * chooses a rate or a banner from that answer. dropAlert builds the warning shown when the carrier
 * would drop part of an address. Helpers build one complete domestic form and derive an
 * international one from it, so each case changes only the fields it is about.
 */
#include "core/label/Rating.h"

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

// A complete domestic USPS form in our own box, 2 lb.
RatingForm domesticForm()
{
    // Every check passes on this form as built, because it has all three sizes and a USPS weight
    // under the limit.
    RatingForm form;
    form.weightLb = "2";
    form.dimLength = "10";
    form.dimWidth = "6";
    form.dimHeight = "4";
    form.sender.name = "Shop";
    // The recipient has no phone. The "fedex at home" case relies on this, since a domestic FedEx
    // form passes without one.
    form.recipient = {"Ann", "", "5 Elm", "", "Reno", "NV", "89501", "US", "", ""};
    return form;
}

// The Canadian recipient gets a phone so the FedEx phone check passes. For USPS, the check cases
// expect this form to pass and only ask for the customs sheet until that is confirmed.
RatingForm internationalForm(Carrier carrier)
{
    RatingForm form = domesticForm();
    form.carrier = carrier;
    form.recipient.country = "CA";
    form.recipient.phone = "+1 604 555 0100";
    return form;
}

// The token is the service level that pick matches on. Rates built without one only test price
// order and provider filtering.
ShippoRate rate(std::string id, std::string amount, std::string provider, std::optional<std::string> token = {})
{
    ShippoRate r;
    r.objectId = std::move(id);
    r.amount = std::move(amount);
    r.provider = std::move(provider);
    r.servicelevel.token = std::move(token);
    return r;
}

// Reduces rates to their object ids so their order can be compared with ElementsAre.
std::vector<std::string> ids(const std::vector<ShippoRate>& rates)
{
    std::vector<std::string> out;
    for (const ShippoRate& r : rates) {
        out.push_back(r.objectId);
    }
    return out;
}

} // namespace

TEST(RatingTest, Check_FirstFailingCheckInOrder)
{
    // These messages are compared exactly. The size message names the packaging, so a custom box
    // changes its wording.
    const std::string sizeOwn =
        "Enter the package size — length, width, and height are required for your own packaging.";
    const std::string declared =
        "Enter the declared value in the Customs Declaration to rate an international shipment.";
    const std::string phone =
        "FedEx international shipments require the recipient's phone number — add it to the To section.";
    // An unset message means the form passes. paperwork says whether check asks to open the
    // customs sheet instead.
    struct Case {
        const char* name;
        RatingForm form;
        bool intlConfirmed;
        std::optional<std::string> message;
        bool paperwork;
    };
    std::vector<Case> cases;
    cases.push_back({"complete domestic", domesticForm(), false, std::nullopt, false});
    {
        RatingForm f = domesticForm();
        f.dimHeight.clear();
        f.customs.value = "0"; // domestic: the declared value is not checked
        cases.push_back({"no height", f, false, sizeOwn, false});
    }
    {
        RatingForm f = domesticForm();
        f.dimWidth.clear();
        // With a custom box selected, the size message uses customBoxName instead of the
        // own-packaging wording.
        f.mailpiece = MailpieceSelection::custom("0f8fad5b-d9cb-469f-a165-70867728950e");
        f.customBoxName = "Small Cube";
        cases.push_back({"custom box", f, false,
                         "Enter the package size — length, width, and height are required for Small Cube.", false});
    }
    {
        RatingForm f = domesticForm();
        f.dimLength = f.dimWidth = f.dimHeight = "";
        // A built-in carrier template carries its own size, so empty dimensions pass.
        f.mailpiece = MailpieceSelection::builtin(BuiltinMailpiece::SmallFlatRateBox);
        cases.push_back({"template needs no size", f, false, std::nullopt, false});
    }
    // Zero, a non-number, a leading space, a currency sign, a comma decimal and empty text are all
    // rejected, so only a plain non-zero number passes. The 500 lb weight would also fail the
    // limit, which proves the declared-value message comes first.
    for (const char* value : {"0", "abc", " 25", "$25", "1,5", ""}) {
        RatingForm f = internationalForm(Carrier::Usps);
        f.customs.value = value;
        f.weightLb = "500"; // the value check comes first
        cases.push_back({"declared value", f, false, declared, false});
    }
    // Abroad with USPS, a form that passes asks for the customs sheet; once intlConfirmed is true,
    // it passes without asking.
    cases.push_back({"usps abroad opens the sheet", internationalForm(Carrier::Usps), false, std::nullopt, true});
    cases.push_back({"confirmed skips the sheet", internationalForm(Carrier::Usps), true, std::nullopt, false});
    {
        // f is reused, but each push_back copies it, so later edits leave earlier cases alone.
        // USPS allows exactly 70 lb. The message splits the weight into pounds and ounces to one
        // decimal, so 70.01 lb gives 0.01 × 16 = 0.16 oz, shown as 0.2. The non-finite weights inf
        // and nan fail too and are echoed as typed.
        RatingForm f = domesticForm();
        f.weightLb = "70";
        cases.push_back({"exactly 70", f, false, std::nullopt, false});
        f.weightLb = "70.01";
        cases.push_back({"70.01", f, false, "70 lb 0.2 oz is over USPS's 70 lb limit.", false});
        f.weightLb = "71";
        cases.push_back({"71", f, false, "71 lb 0.0 oz is over USPS's 70 lb limit.", false});
        f.weightLb = "inf";
        cases.push_back({"inf", f, false, "inf lb is over USPS's 70 lb limit.", false});
        f.weightLb = "nan";
        cases.push_back({"nan", f, false, "nan lb is over USPS's 70 lb limit.", false});
        // FedEx's limit is 150 lb, with the same inclusive boundary.
        f.carrier = Carrier::Fedex;
        f.weightLb = "150";
        cases.push_back({"fedex 150", f, false, std::nullopt, false});
        f.weightLb = "151";
        cases.push_back({"fedex 151", f, false, "151 lb 0.0 oz is over FedEx's 150 lb limit.", false});
    }
    {
        RatingForm f = internationalForm(Carrier::Fedex);
        // A phone of only spaces and a tab counts as missing.
        f.recipient.phone = " \t ";
        cases.push_back({"fedex abroad blank phone", f, false, phone, false});
        // The phone rule holds only abroad: with a US recipient, the same blank phone passes.
        f.recipient.country = "US";
        cases.push_back({"fedex at home without phone", f, false, std::nullopt, false});
    }
    for (const Case& c : cases) {
        // Both the message and the paperwork flag are compared, so a case that stops with a
        // message must not also open the sheet.
        const RatingCheck check = Rating::check(c.form, c.intlConfirmed);
        EXPECT_EQ(check.message, c.message) << c.name;
        EXPECT_EQ(check.openPaperwork, c.paperwork) << c.name;
    }
}

// Each service option maps to a signature token for a domestic recipient. Sending the same form to
// Germany drops the token for every option.
TEST(RatingTest, Request_SignatureByServiceDomesticOnly)
{
    struct Case {
        ServiceOption service;
        std::optional<std::string> token;
    };
    const std::vector<Case> cases{
        {ServiceOption::Tracking, std::nullopt},  {ServiceOption::Signature, "STANDARD"},
        {ServiceOption::Certified, "CERTIFIED"},  {ServiceOption::Adult, "ADULT"},
        {ServiceOption::FedexNone, std::nullopt}, {ServiceOption::FedexIndirect, "INDIRECT"},
        {ServiceOption::FedexDirect, "STANDARD"},
    };
    for (const Case& c : cases) {
        RatingForm form = domesticForm();
        form.service = c.service;
        EXPECT_EQ(Rating::request(form).signatureConfirmation, c.token) << rawValue(c.service);
        form.recipient.country = "DE";
        EXPECT_EQ(Rating::request(form).signatureConfirmation, std::nullopt) << rawValue(c.service);
    }
}

TEST(RatingTest, Request_ParcelInsuranceCarrierFieldsAndCustoms)
{
    RatingForm form = domesticForm();
    form.weightLb = "2";
    form.weightOz = "8";
    // Weight combines pounds and ounces: 2 + 8 / 16 = 2.5, written with three decimals as 2.500.
    // Dimensions pass through as typed.
    ShippoRatesRequest usps = Rating::request(form);
    EXPECT_EQ(usps.parcel.weight, "2.500");
    EXPECT_EQ(usps.parcel.massUnit, "lb");
    EXPECT_EQ(usps.parcel.distanceUnit, "in");
    EXPECT_EQ(usps.parcel.length, "10");
    EXPECT_EQ(usps.parcelTemplate, std::nullopt); // Package has no template
    // Insurance, the residential flag and customs stay unset while the form gives no insurance and
    // ships domestically with USPS.
    EXPECT_EQ(usps.insuranceAmount, std::nullopt);
    EXPECT_EQ(usps.insuranceProvider, std::nullopt);
    EXPECT_EQ(usps.isResidential, std::nullopt);
    EXPECT_EQ(usps.customs, std::nullopt);
    EXPECT_EQ(usps.to, form.recipient);
    EXPECT_EQ(usps.from, form.sender);

    // An insurance value of zero is still sent as typed, and a built-in box sends its carrier
    // template name.
    form.insuranceValue = "0";
    form.mailpiece = MailpieceSelection::builtin(BuiltinMailpiece::SmallFlatRateBox);
    usps = Rating::request(form);
    EXPECT_EQ(usps.insuranceAmount, "0");
    EXPECT_EQ(usps.parcelTemplate, std::string(*shippoTemplate(BuiltinMailpiece::SmallFlatRateBox)));

    // A preset box sends dimensions only, with no carrier template.
    form.mailpiece = MailpieceSelection::preset("uline-s-5147");
    EXPECT_EQ(Rating::request(form).parcelTemplate, std::nullopt);

    // For FedEx, insurance is named with the FEDEX provider, the residential flag is passed as
    // set, and the international form carries its customs declaration.
    RatingForm fedex = internationalForm(Carrier::Fedex);
    fedex.fedexResidential = false;
    fedex.insuranceValue = "40";
    fedex.customs.value = "40";
    const ShippoRatesRequest abroad = Rating::request(fedex);
    EXPECT_EQ(abroad.insuranceAmount, "40");
    EXPECT_EQ(abroad.insuranceProvider, "FEDEX");
    EXPECT_EQ(abroad.isResidential, false);
    ASSERT_TRUE(abroad.customs.has_value());
    EXPECT_EQ(abroad.customs->value, "40");
}

TEST(RatingTest, CarrierRatesByPrice_FiltersProvidersAndSortsStably)
{
    // USPS keeps both letter cases of USPS and the plain Shippo provider, but not ShippoX. FedEx
    // keeps FedEx and FEDEX SmartPost. Within a carrier, rates sort by amount: the unreadable
    // amount abc comes first, and the 9.10 tie between b and d stays in input order.
    const std::vector<ShippoRate> answer{
        rate("a", "12.50", "USPS"),   rate("b", "9.10", "usps"),  rate("c", "abc", "Shippo"),
        rate("d", "9.10", "USPS"),    rate("e", "1.00", "FedEx"), rate("f", "2.00", "FEDEX SmartPost"),
        rate("g", "3.00", "ShippoX"),
    };
    EXPECT_THAT(ids(Rating::carrierRatesByPrice(answer, Carrier::Usps)), ElementsAre("c", "b", "d", "a"));
    EXPECT_THAT(ids(Rating::carrierRatesByPrice(answer, Carrier::Fedex)), ElementsAre("e", "f"));
}

TEST(RatingTest, Pick_CheapestOfClassElseCheapestWithBannerElseMessages)
{
    // pick is given rates already sorted by price, so the first rate of a class is its cheapest:
    // p1 beats p2.
    const std::vector<ShippoRate> sorted{rate("g", "7.00", "USPS", "usps_ground_advantage"),
                                         rate("p1", "9.00", "USPS", "usps_priority"),
                                         rate("p2", "9.50", "USPS", "usps_priority")};
    const RatePick priority = Rating::pick(sorted, ServiceClass::Priority, Carrier::Usps, std::nullopt);
    EXPECT_EQ(priority.selectedRateID, "p1");
    EXPECT_EQ(priority.banner, std::nullopt);

    // With no Express rate, the first and cheapest rate overall is selected, and a banner names
    // the missing class.
    const RatePick express = Rating::pick(sorted, ServiceClass::Express, Carrier::Usps, std::nullopt);
    EXPECT_EQ(express.selectedRateID, "g");
    EXPECT_EQ(express.banner,
              "No " + std::string(displayName(ServiceClass::Express)) + " rate came back — pick from the list.");

    // With no rates, the banner is the first message that has text, skipping the textless one.
    // With no text at all, it falls back to a fixed USPS sentence.
    const std::vector<ShippoMessage> messages{{"UPS", "x", std::nullopt}, {"USPS", "y", "Bad ZIP"}};
    EXPECT_EQ(Rating::pick({}, ServiceClass::Priority, Carrier::Usps, messages).banner, "Bad ZIP");
    const std::vector<ShippoMessage> textless{{"UPS", "x", std::nullopt}};
    EXPECT_EQ(Rating::pick({}, ServiceClass::Priority, Carrier::Usps, textless).banner,
              "No USPS rates returned for this shipment.");
    // An empty FedEx answer selects nothing and points at the account connection.
    const RatePick noFedex = Rating::pick({}, ServiceClass::Fedex2Day, Carrier::Fedex, std::nullopt);
    EXPECT_EQ(noFedex.banner, "No FedEx rates returned — is your FedEx account connected in the Shippo dashboard?");
    EXPECT_EQ(noFedex.selectedRateID, std::nullopt);
}

TEST(RatingTest, DropAlert_ExactTextsWithAndWithoutSecondLines)
{
    // Dropped parts are joined with a comma in the title. The message lists the typed lines, then
    // the carrier's lines.
    const auto alert = dropAlert({"100", "239"}, "PO Box 239", "Unit 100", "PO BOX 23", "");
    EXPECT_EQ(alert.title, "The Label Will Drop: 100, 239");
    EXPECT_EQ(alert.message, "You typed:\nPO Box 239\nUnit 100\n\nThe carrier will print:\nPO BOX 23\n\n"
                             "Buying this label risks a package without its full address. Go back and reword the "
                             "street (e.g. \"Box 239\", \"Unit 4\"), or continue anyway.");
    EXPECT_THAT(alert.buttons, ElementsAre("Go Back & Fix Address", "Continue Anyway"));
    EXPECT_EQ(alert.style, postwick::platform::AlertStyle::Critical);

    // An empty second typed line is left out, while the carrier's second line STE 2 is kept. The
    // 56 characters compared are exactly 11 + 7 + 1 + 24 + 8 + 5, the length of this prefix.
    const auto withSecond = dropAlert({"4B"}, "4B Elm", "", "4 B ELM", "STE 2");
    EXPECT_EQ(withSecond.message.substr(0, 56), "You typed:\n4B Elm\n\nThe carrier will print:\n4 B ELM\nSTE 2");
}
