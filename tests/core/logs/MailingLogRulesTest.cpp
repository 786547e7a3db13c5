/*
 * Tests the text and enablement rules behind the mailing log view: the refund badge and friendly
 * wording for a stored status, which record actions are enabled for the selected shipment, how a
 * refund answer maps to a stored status and log line, how tracking input is reduced to a carrier
 * token and an outcome, and the rows and strings of the detail pane. Each test runs a table
 * through one free function and compares whole values, so a case fails on any differing field.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/logs/MailingLogTexts.h"
#include "core/logs/MasterLogText.h"
#include "core/logs/RecordActions.h"
#include "core/logs/RefundBadge.h"

namespace postwick::logs {
namespace {

using Colour = RefundBadge::Colour;

// Both pending spellings map to the same orange "REFUND PENDING" badge and the same wording;
// statuses without a badge get a friendly form only for known words, and an empty status shows a
// dash.
TEST(MailingLogRulesTest, StatusTexts_BadgeAndFriendlyText)
{
    struct Case {
        std::string status;
        std::optional<RefundBadge> badge;
        std::string friendly;
    };
    const std::vector<Case> cases{
        {"REFUND_PENDING", RefundBadge{"REFUND PENDING", Colour::Orange}, "Refund pending (USPS: up to 14 days)"},
        {"REFUND_REQUESTED", RefundBadge{"REFUND PENDING", Colour::Orange}, "Refund pending (USPS: up to 14 days)"},
        {"REFUNDED", RefundBadge{"REFUNDED", Colour::Green}, "Refunded"},
        {"REFUND_ERROR", RefundBadge{"REFUND FAILED", Colour::Red}, "Refund failed — see Error Log"},
        {"PRINTED", std::nullopt, "Printed"},
        {"DELIVERED", std::nullopt, "Delivered"},
        {"", std::nullopt, "—"},
        // Compared exactly: other spellings are shown as they are stored.
        {"refunded", std::nullopt, "refunded"},
        {"Voided", std::nullopt, "Voided"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(refundBadge(c.status), c.badge);
        EXPECT_EQ(friendlyStatus(c.status), c.friendly);
    }
}

// The baseline record has only a transaction ID set, which is what keeps Refund enabled in most
// cases below.
TEST(MailingLogRulesTest, RecordActions_FollowTheSelectedRecord)
{
    stores::ShipmentRecord plain;
    plain.transactionID = "tx1";
    struct Case {
        const char* name;
        std::optional<stores::ShipmentRecord> record;
        RecordActions expected;
    };
    // Copies the baseline and applies one change, so each case differs from the plain record in
    // exactly the fields it names.
    auto with = [&](auto change) {
        stores::ShipmentRecord record = plain;
        change(record);
        return std::optional<stores::ShipmentRecord>(record);
    };
    // reprint, customs, check status, refund, copy tracking, track online
    const std::vector<Case> cases{
        {"nothing selected: only Refund", std::nullopt, {false, false, false, true, false, false}},
        {"printed, no tracking", plain, {true, false, false, true, false, false}},
        {"tracking without URL", with([](auto& r) { r.tracking = "9400"; }), {true, false, true, true, true, false}},
        {"tracking URL", with([](auto& r) { r.trackingURL = "https://t"; }), {true, false, false, true, false, true}},
        {"domestic with a customs URL",
         with([](auto& r) { r.customsDocURL = "https://d"; }),
         {true, false, false, true, false, false}},
        {"abroad with a customs URL",
         with([](auto& r) {
             r.isIntl = true;
             r.customsDocURL = "https://d";
         }),
         {true, true, false, true, false, false}},
        {"abroad with a stored document",
         with([](auto& r) {
             r.isIntl = true;
             r.hasCustomsPDF = true;
         }),
         {true, true, false, true, false, false}},
        {"abroad with neither", with([](auto& r) { r.isIntl = true; }), {true, false, false, true, false, false}},
        {"REFUNDED", with([](auto& r) { r.status = "REFUNDED"; }), {true, false, false, false, false, false}},
        {"REFUND_PENDING",
         with([](auto& r) { r.status = "REFUND_PENDING"; }),
         {true, false, false, false, false, false}},
        {"REFUND_REQUESTED",
         with([](auto& r) { r.status = "REFUND_REQUESTED"; }),
         {true, false, false, false, false, false}},
        {"REFUND_ERROR", with([](auto& r) { r.status = "REFUND_ERROR"; }), {true, false, false, false, false, false}},
        {"DELIVERED", with([](auto& r) { r.status = "DELIVERED"; }), {true, false, false, true, false, false}},
        {"empty status", with([](auto& r) { r.status = ""; }), {true, false, false, true, false, false}},
        {"other status", with([](auto& r) { r.status = "Voided"; }), {true, false, false, true, false, false}},
        {"no transaction id", with([](auto& r) { r.transactionID = ""; }), {true, false, false, false, false, false}},
    };
    // SCOPED_TRACE labels a failure with the case name, since the boolean tuples alone do not say
    // which case broke.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecordActions::of(c.record), c.expected);
    }
}

// SUCCESS is matched without regard to case; ERROR becomes REFUND_ERROR; any other answer stays
// pending, with the word lower-cased into the line ("QUEUED" gives "Refund queued"), and an empty
// or absent answer reads "Refund requested".
TEST(MailingLogRulesTest, RefundOutcome_StatusAndLine)
{
    const std::string later = " — USPS refunds take up to 14 days to approve.";
    struct Case {
        std::optional<std::string> answer;
        RefundOutcome expected;
    };
    const std::vector<Case> cases{
        {"SUCCESS", {"REFUNDED", "Refunded."}},
        {"success", {"REFUNDED", "Refunded."}},
        {"ERROR", {"REFUND_ERROR", "Refund error" + later}},
        {"QUEUED", {"REFUND_PENDING", "Refund queued" + later}},
        {"Pending", {"REFUND_PENDING", "Refund pending" + later}},
        {"", {"REFUND_PENDING", "Refund requested" + later}},
        {std::nullopt, {"REFUND_PENDING", "Refund requested" + later}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer.value_or("(absent)"));
        EXPECT_EQ(refundOutcome(c.answer), c.expected);
    }
}

// "fedex" found anywhere, in any case, picks FedEx; anything else, including an empty name, falls
// back to usps. The outcome text is the status, or UNKNOWN when it is absent, then ": " and the
// details; the delivered flag needs the exact upper-case DELIVERED.
TEST(MailingLogRulesTest, Tracking_CarrierTokenAndOutcome)
{
    EXPECT_EQ(trackingCarrier("FedEx"), "fedex");
    EXPECT_EQ(trackingCarrier("my FEDEX account"), "fedex");
    EXPECT_EQ(trackingCarrier("USPS"), "usps");
    EXPECT_EQ(trackingCarrier(""), "usps");

    using Status = shipping::ShippoTrackStatus;
    Status none;
    EXPECT_EQ(trackingOutcome(none), (TrackingOutcome{"UNKNOWN: ", false}));
    Status noWord;
    noWord.trackingStatus = Status::TrackingStatus{};
    noWord.trackingStatus->statusDetails = "In transit";
    EXPECT_EQ(trackingOutcome(noWord), (TrackingOutcome{"UNKNOWN: In transit", false}));
    Status delivered;
    delivered.trackingStatus = Status::TrackingStatus{};
    delivered.trackingStatus->status = "DELIVERED";
    EXPECT_EQ(trackingOutcome(delivered), (TrackingOutcome{"DELIVERED: ", true}));
    delivered.trackingStatus->status = "delivered";
    EXPECT_EQ(trackingOutcome(delivered), (TrackingOutcome{"delivered: ", false}));
}

// Missing values show as empty strings or dashes, test mode appends " (TEST)" to the status, and
// the status row has no right-hand field. The detail pane prints "$12.50" while the table form
// puts a space after the dollar sign.
TEST(MailingLogRulesTest, DetailRows_DashesAndDescriptionLast)
{
    stores::ShipmentRecord record;
    record.carrier = "USPS";
    record.service = "Priority Mail";
    record.postage = 12.5;
    record.status = "PRINTED";
    record.testMode = true;
    auto rows = detailRows(record, "06/15/26, 2:00 PM");
    ASSERT_EQ(rows.size(), 6U);
    EXPECT_EQ(rows[0], (DetailRow{{"Shipment Number:", ""}, DetailField{"Transaction ID:", ""}}));
    EXPECT_EQ(rows[1], (DetailRow{{"Print Date & Time:", "06/15/26, 2:00 PM"},
                                  DetailField{"Postage Class:", "USPS Priority Mail"}}));
    EXPECT_EQ(rows[2], (DetailRow{{"Postage Amount:", "$12.50"}, DetailField{"Services:", "—"}}));
    EXPECT_EQ(rows[3], (DetailRow{{"Weight:", ""}, DetailField{"Declared Value:", "—"}}));
    EXPECT_EQ(rows[4], (DetailRow{{"Status:", "Printed (TEST)"}, std::nullopt}));
    EXPECT_EQ(rows[5], (DetailRow{{"Address:", ""}, DetailField{"Reference:", "—"}}));
    EXPECT_EQ(tablePostage(12.5), "$ 12.50");

    // A declared value of "100" is shown as "$100", an empty status as a dash, and a description
    // adds a seventh row with its text kept as given, markup included.
    record.declaredValue = "100";
    record.descriptionText = "<b>Coins</b>";
    record.status = "";
    record.testMode = false;
    rows = detailRows(record, "");
    ASSERT_EQ(rows.size(), 7U);
    EXPECT_EQ(rows[3].right->value, "$100");
    EXPECT_EQ(rows[4].left.value, "—");
    EXPECT_EQ(rows[6], (DetailRow{{"Description:", "<b>Coins</b>"}, std::nullopt}));
    // countText does not switch to a singular form, so 1 gives "1 items".
    EXPECT_EQ(countText(1), "1 items");
}

// The sentence about refused lines is added only when that count is non-zero.
TEST(MailingLogRulesTest, ImportText_CountsRefusedLines)
{
    EXPECT_EQ(importedText(0, "old.csv", 0), "Imported 0 shipments from old.csv.");
    EXPECT_EQ(importedText(3, "old.csv", 2),
              "Imported 3 shipments from old.csv. 2 lines could not be stored — see Error Log.");
}

} // namespace
} // namespace postwick::logs
