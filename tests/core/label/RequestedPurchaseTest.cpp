/*
 * Exercises RequestedPurchase, which decides what became of a label purchase whose answer never
 * arrived. findings reads the carrier's transaction list for one saved entry, along with four
 * inputs: whether the list was cut short, whether the entry has settled, whether the same key
 * bought it, and which ids the mailing log holds. From these it returns what to record, whether to
 * ask again and what to tell the user. settled decides when an entry has waited long enough to
 * conclude on, and mayHaveBought sorts failures by whether a purchase may still have gone through.
 * The text helpers build the reasons shown to the user.
 */
#include "core/label/RequestedPurchase.h"

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/TransportError.h"
#include "core/shipping/ShippoError.h"
#include "core/text/Dates.h"

using namespace postwick;
using namespace postwick::label;

namespace {

using namespace std::chrono_literals;

// A transaction of the rate the entries below were bought at, unless another is named (or none).
shipping::ShippoTransaction transaction(std::string id, std::string status,
                                        std::optional<std::string> rate = std::string("rate_1"))
{
    shipping::ShippoTransaction made;
    made.objectId = std::move(id);
    made.status = std::move(status);
    made.rate = std::move(rate);
    return made;
}

shipping::ShippoTransaction dated(shipping::ShippoTransaction made, std::string created)
{
    // objectCreated is kept as text, so a case can give a date that does not parse.
    made.objectCreated = std::move(created);
    return made;
}

shipping::ShippoTransaction ofRate(shipping::ShippoTransaction made, std::string rate)
{
    made.rate = std::move(rate);
    return made;
}

shipping::ShippoTransaction refused(std::string id, std::string text)
{
    shipping::ShippoTransaction made = transaction(std::move(id), "ERROR");
    // One message on an ERROR transaction carries the carrier's words. An empty text tests the
    // plain fallback.
    made.messages = std::vector<shipping::ShippoMessage>{{}};
    made.messages->front().text = std::move(text);
    return made;
}

TEST(RequestedPurchaseTest, Findings_CarriersAnswers_RecordWaitOrSettle)
{
    stores::RequestedLabel entry;
    entry.rateId = "rate_1";
    entry.recipientName = "Ann Lee";
    // The entry is made at noon. The refusal dated a day earlier and the refund two seconds later
    // are measured against that time.
    entry.row.createdAt = std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} + 12h;
    // The mailing log holds these.
    const auto logged = [](const std::string& id) { return id == "logged" || id == "other-logged"; };
    // Inputs are the transactions, listCut, settled and buyingToken, which is false when the
    // carrier was asked with a key other than the buying one. Every outcome defaults to false or
    // empty, so a case names only what it expects.
    struct Case {
        std::string name;
        std::vector<shipping::ShippoTransaction> transactions;
        bool listCut = false;
        bool settled = false;
        bool buyingToken = true;
        // Outcomes.
        std::vector<std::string> bought;
        bool askAgain = false;
        bool nothingBought = false;
        std::optional<std::string> refused;
        std::vector<std::string> notPrintable;
        bool stuck = false;
        bool unchecked = false;
        bool recorded = false;
    };
    // Statuses are read without regard to letter case, and only transactions of the entry's rate
    // count. A transaction with an empty rate may be this entry's, so it keeps the entry open. A
    // queued one with no rate holds back a refusal, while a refusal with no rate is ignored. A
    // bought listing wins over any other listing of the same id. A refusal settles at once, but
    // only when asked with the buying key. Refunded and unknown statuses go to notPrintable.
    const std::vector<Case> cases{
        {.name = "bought", .transactions = {transaction("t1", "SUCCESS")}, .bought = {"t1"}},
        {.name = "bought twice (a second press)",
         .transactions = {transaction("t2", "SUCCESS"), transaction("t1", "SUCCESS")},
         .bought = {"t2", "t1"}},
        {.name = "status in any letter case", .transactions = {transaction("t1", "Success")}, .bought = {"t1"}},
        {.name = "bought, found with another key of the mode",
         .transactions = {transaction("t1", "SUCCESS")},
         .buyingToken = false,
         .bought = {"t1"}},
        {.name = "another rate's label (filter not honoured) is not this one's",
         .transactions = {transaction("t9", "SUCCESS", "rate_9")},
         .settled = true,
         .nothingBought = true},
        {.name = "a label that names no rate may be this one's: ask again, said once when settled",
         .transactions = {transaction("t9", "SUCCESS", "")},
         .settled = true,
         .askAgain = true,
         .stuck = true},
        {.name = "a purchase without a rate keeps a refusal from settling the entry",
         .transactions = {transaction("t9", "QUEUED", std::nullopt), refused("t1", "no")},
         .askAgain = true},
        {.name = "a refusal without a rate is not concluded on",
         .transactions = {transaction("t9", "ERROR", std::nullopt)},
         .settled = true,
         .nothingBought = true},
        {.name = "success without an id: ask again", .transactions = {transaction("", "SUCCESS")}, .askAgain = true},
        {.name = "lower-case queued", .transactions = {transaction("t1", "queued")}, .askAgain = true},
        {.name = "waiting", .transactions = {transaction("t1", "Waiting")}, .askAgain = true},
        {.name = "queued past the settle time: said once, kept",
         .transactions = {transaction("t1", "QUEUED")},
         .settled = true,
         .askAgain = true,
         .stuck = true},
        {.name = "one bought, one still waiting",
         .transactions = {transaction("t1", "SUCCESS"), transaction("t2", "WAITING")},
         .bought = {"t1"},
         .askAgain = true},
        {.name = "list cut: what is found is recorded, nothing concluded",
         .transactions = {transaction("t1", "SUCCESS")},
         .listCut = true,
         .settled = true,
         .bought = {"t1"},
         .askAgain = true},
        {.name = "list cut and nothing of the rate", .listCut = true, .settled = true, .askAgain = true},
        {.name = "nothing yet", .askAgain = true},
        {.name = "nothing, settled", .settled = true, .nothingBought = true},
        {.name = "nothing, settled, but asked with another key",
         .settled = true,
         .buyingToken = false,
         .askAgain = true,
         .unchecked = true},
        {.name = "refused: settled at once with the carrier's words",
         .transactions = {refused("t1", "The shipment date is too old.")},
         .refused = "The shipment date is too old."},
        {.name = "refused in lower case",
         .transactions = {transaction("t1", "error")},
         .refused = "Label purchase failed."},
        {.name = "refused without words: said plainly",
         .transactions = {refused("t1", "")},
         .refused = "Label purchase failed."},
        {.name = "a refusal whose date does not read counts",
         .transactions = {dated(refused("t1", "too old"), "15 June 2026")},
         .refused = "too old"},
        {.name = "a refusal dated long before the entry is still this rate's",
         .transactions = {dated(refused("t1", "too old"), "2026-06-14T12:00:00.000Z")},
         .settled = true,
         .refused = "too old"},
        {.name = "its label is logged already: recorded, nothing more",
         .transactions = {transaction("logged", "SUCCESS")},
         .settled = true,
         .recorded = true},
        {.name = "another rate's logged label says nothing of this rate",
         .transactions = {transaction("other-logged", "SUCCESS", "rate_9")},
         .settled = true,
         .nothingBought = true},
        {.name = "another rate's refusal says nothing of this rate",
         .transactions = {ofRate(refused("t9", "no"), "rate_9")},
         .settled = true,
         .nothingBought = true},
        {.name = "one label listed twice is one label",
         .transactions = {transaction("t1", "SUCCESS"), transaction("t1", "SUCCESS")},
         .bought = {"t1"}},
        {.name = "a label listed as refused first, then bought: found, not refused",
         .transactions = {refused("t1", "no"), transaction("t1", "SUCCESS")},
         .bought = {"t1"}},
        {.name = "a label listed under another rate first still counts under its own",
         .transactions = {ofRate(transaction("t1", "SUCCESS"), "rate_9"), transaction("t1", "SUCCESS")},
         .bought = {"t1"}},
        {.name = "a label listed as bought and as refunded: the label is found",
         .transactions = {transaction("t1", "REFUNDED"), transaction("t1", "SUCCESS")},
         .bought = {"t1"}},
        {.name = "queued, then refused: refused",
         .transactions = {transaction("t1", "QUEUED"), refused("t1", "no")},
         .refused = "no"},
        {.name = "one logged, one new: the new one is recorded",
         .transactions = {transaction("t1", "SUCCESS"), transaction("logged", "SUCCESS")},
         .bought = {"t1"},
         .recorded = true},
        {.name = "refused, then bought by a second press",
         .transactions = {transaction("t2", "SUCCESS"), refused("t1", "no")},
         .bought = {"t2"}},
        {.name = "refused under another key: not concluded",
         .transactions = {refused("t1", "no")},
         .buyingToken = false,
         .askAgain = true,
         .unchecked = true},
        {.name = "refunded since: no new printable row",
         .transactions = {transaction("t1", "REFUNDED")},
         .notPrintable = {"t1"}},
        {.name = "refunded, dated after the entry",
         .transactions = {dated(transaction("t1", "REFUNDED"), "2026-06-15T12:00:02Z")},
         .notPrintable = {"t1"}},
        {.name = "unknown status: not taken as bought",
         .transactions = {transaction("t1", "REFUNDPENDING")},
         .settled = true,
         .notPrintable = {"t1"}},
    };
    // askAgain is set by any of these: a success with no id, a queued or waiting label, a cut
    // list, or any answer from another key. Once settled, a queued label or one naming no rate
    // also sets stuck. A label already in the log sets recorded and stays out of bought.
    for (const Case& c : cases) {
        const auto found =
            RequestedPurchase::findings(entry, c.transactions, c.listCut, c.settled, c.buyingToken, logged);
        // Only ids are compared, which checks order and de-duplication in bought and notPrintable
        // but not the other fields.
        std::vector<std::string> ids;
        for (const auto& t : found.bought) {
            ids.push_back(t.objectId);
        }
        std::vector<std::string> notPrintable;
        for (const auto& t : found.notPrintable) {
            notPrintable.push_back(t.objectId);
        }
        EXPECT_EQ(ids, c.bought) << c.name;
        EXPECT_EQ(found.askAgain, c.askAgain) << c.name;
        EXPECT_EQ(found.nothingBought, c.nothingBought) << c.name;
        EXPECT_EQ(found.refused, c.refused) << c.name;
        EXPECT_EQ(notPrintable, c.notPrintable) << c.name;
        EXPECT_EQ(found.stuck, c.stuck) << c.name;
        EXPECT_EQ(found.unchecked, c.unchecked) << c.name;
        EXPECT_EQ(found.recorded, c.recorded) << c.name;
    }
}

TEST(RequestedPurchaseTest, Settled_AnHourAfterItsDate_DatesOutOfRangeWithoutOverflow)
{
    using std::chrono::system_clock;
    // An entry settles once now minus createdAt reaches one hour, so 59 minutes is not enough and
    // 60 is. A future date never settles. A date so early that the difference overflows the
    // clock's duration does settle, and the clock's extreme time points give an answer without
    // overflow.
    const system_clock::time_point now = std::chrono::sys_days{std::chrono::year{2026} / 6 / 15} + 18h;
    stores::RequestedLabel entry;
    struct Case {
        std::string name;
        system_clock::time_point createdAt;
        bool settled;
    };
    const std::vector<Case> cases{
        {"just now", now - 1min, false},
        {"59 minutes ago", now - 59min, false},
        {"an hour ago", now - 60min, true},
        {"dated in the future", now + 24h, false},
        {"dated 1700 (now minus it overflows)", std::chrono::sys_days{std::chrono::year{1700} / 1 / 1}, true},
        {"the clock's earliest date", system_clock::time_point::min(), true},
        {"the clock's latest date", system_clock::time_point::max(), false},
    };
    for (const Case& c : cases) {
        entry.row.createdAt = c.createdAt;
        EXPECT_EQ(RequestedPurchase::settled(entry, now), c.settled) << c.name;
    }
}

TEST(RequestedPurchaseTest, MayHaveBought_ByFailure)
{
    // True for failures after which a purchase may have gone through: transport errors with the
    // third flag set, HTTP failures (502 and even status 0), an answer that could not be decoded,
    // and a cancellation. Rate limits, validation and API refusals, a missing key, transport
    // errors without that flag and a system error return false.
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(platform::TransportError("reset", false, true)));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(platform::TransportError("timed out", true, true)));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(platform::TransportError("no route", false, false)));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(shipping::ShippoError::http(502, "bad gateway")));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(shipping::ShippoError::http(0, "")));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(shipping::ShippoError::rateLimited(2s, "")));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(shipping::ShippoError::validation("rate: not found")));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(shipping::ShippoError::api("Label purchase failed.")));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(shipping::ShippoError::noToken()));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(DecodingError("odd answer")));
    EXPECT_TRUE(RequestedPurchase::mayHaveBought(CancelledError()));
    EXPECT_FALSE(RequestedPurchase::mayHaveBought(SystemError("disk full")));
}

// The reasons read as one sentence whatever the failure's own words end with.
TEST(RequestedPurchaseTest, Reasons_FailureWordsSetInsideTheSentence_OneFullStop)
{
    stores::RequestedLabel entry;
    entry.rateId = "rate_1";
    entry.recipientName = "Ann Lee";
    // A trailing full stop and trailing spaces are dropped from the failure words before the
    // closing parenthesis, so the reason reads as one clause.
    EXPECT_EQ(RequestedPurchase::notAsked("Shippo rejected the request (401)."),
              "the carrier could not be asked (Shippo rejected the request (401))");
    EXPECT_EQ(RequestedPurchase::listRefused("Invalid token. "),
              "the carrier refuses to list its purchases (Invalid token)");
    // The text opens with the recipient name and rate id. It sets the reason, full stop included,
    // before the note that asking continues.
    const std::string unsettled = RequestedPurchase::unsettledText(entry, "the carrier is still buying it.");
    EXPECT_THAT(unsettled, ::testing::StartsWith("The label for Ann Lee (rate rate_1) "));
    EXPECT_THAT(unsettled, ::testing::HasSubstr("not said yet: the carrier is still buying it. Postwick keeps asking"));
    // noKeyOfMode(true) names the test mode in the reason that uncheckedText places after "could
    // not be checked:".
    EXPECT_THAT(
        RequestedPurchase::uncheckedText(entry, RequestedPurchase::noKeyOfMode(true)),
        ::testing::HasSubstr("could not be checked: no carrier-API key of its mode (test) is left. Look for it"));
}

} // namespace
