// The carrier client against the sandbox's carrier-API stand-in over real HTTP on 127.0.0.1.
#include "core/shipping/ShippoClient.h"

#include <functional>
#include <future>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ShippoClientFixture.h"
#include "core/Error.h"
#include "core/platform/CancellationToken.h"
#include "core/platform/FakeTime.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/TransportError.h"
#include "core/shipping/PurchaseIncomplete.h"
#include "core/shipping/ShippoError.h"
#include "core/shipping/ShippoKeys.h"
#include "core/shipping/ShippoRatesRequest.h"
#include "core/text/Dates.h"

namespace postwick::shipping {
namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using nlohmann::json;
using ::testing::Each;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::SizeIs;

using testdata::testToken;

// Runs the call and gives the ShippoError it throws; fails the test when it throws none.
template <class Call>
ShippoError shippoErrorOf(Call&& call)
{
    // Only a `ShippoError` is caught. Any other exception leaves the helper and fails the test
    // with that exception's type.
    try {
        call();
    }
    catch (const ShippoError& e) {
        return e;
    }
    // An error of kind `Api` with text "none" is returned, so the caller's kind and text checks
    // fail as well.
    ADD_FAILURE() << "no ShippoError thrown";
    return ShippoError::api("none");
}

// Nested keys are joined with a space and list items become separate lines. Object keys come out
// sorted ("a" before "b"). Non-string scalars such as 7 and null are skipped. Only four lines are
// kept, so "third" is dropped. Bodies with no string messages, a bare string, HTML or nothing at
// all give `nullopt`.
TEST(ShippoClientFieldErrorsTest, PrettyFieldErrors_FlattenedSortedAtMostFourLines)
{
    struct Case {
        const char* body;
        std::optional<std::string> lines;
    };
    const Case cases[] = {
        {R"({"address_to": {"zip": ["Bad zip."]}, "parcels": ["Required."]})",
         "address_to zip: Bad zip.\nparcels: Required."},
        {R"({"address_from": [{"__all__": ["A street is required."]}]})",
         "address_from __all__: A street is required."},
        {R"(["first", ["second"], {"b": "x", "a": "y"}, 7, null, "third"])", "first\nsecond\na: y\nb: x"},
        {R"({"detail": "Not found."})", "detail: Not found."},
        {R"({"count": 3, "ok": true, "none": null, "list": [1, 2]})", std::nullopt},
        {R"("a bare text")", std::nullopt},
        {"<h1>Not Found</h1>", std::nullopt},
        {"", std::nullopt},
    };
    // The body is streamed with each failure so the failing case can be identified.
    for (const Case& c : cases) {
        EXPECT_EQ(ShippoClient::prettyFieldErrors(c.body), c.lines) << c.body;
    }
}

// Checks the bounds on hostile bodies. Nesting has a depth limit, lines are capped at four, field
// names at 100 characters and a whole line at 300 characters.
TEST(ShippoClientFieldErrorsTest, PrettyFieldErrors_HostileBodies_BoundedInDepthLinesAndLength)
{
    const auto nested = [](std::size_t depth, std::string_view leaf) {
        return std::string(depth, '[') + std::string(leaf) + std::string(depth, ']');
    };
    // Deeper than the walk goes: nothing, and no stack overflow.
    EXPECT_EQ(ShippoClient::prettyFieldErrors(nested(25'000, R"("deep")")), std::nullopt);
    // 60 levels are within the limit, so the leaf message is found.
    EXPECT_EQ(ShippoClient::prettyFieldErrors(nested(60, R"("shallow")")), "shallow");

    // One long key over many short messages: four short lines, not gigabytes, each with its words.
    const std::string key(100'000, 'k');
    std::string messages;
    // 45 000 one-letter messages under a single key: only four lines must be produced from them.
    for (int i = 0; i < 45'000; ++i) {
        messages += i == 0 ? R"("m")" : R"(,"m")";
    }
    const auto lines = ShippoClient::prettyFieldErrors(R"({")" + key + R"(":[)" + messages + "]}");
    ASSERT_TRUE(lines);
    // The 100 000-character key is cut to 100 characters, while the message keeps its word.
    const std::string line = std::string(100, 'k') + ": m";
    EXPECT_EQ(*lines, line + "\n" + line + "\n" + line + "\n" + line);

    const std::string message(1'000, 'm');
    // "zip: " is 5 characters, plus 295 of the message: the line stops at 300 characters.
    EXPECT_EQ(ShippoClient::prettyFieldErrors(R"({"zip": [")" + message + R"("]})"), "zip: " + std::string(295, 'm'));
}

// A pause that the user cancels: it cancels its token and ends as a cancelled pause does.
struct CancellingSleeper final : platform::Sleeper {
    // The token the test hands to the client, so this sleeper's `cancel()` is seen by the call in
    // progress.
    platform::CancellationToken token;
    void sleep(std::chrono::milliseconds, const platform::CancellationToken* c) override
    {
        // Cancels first, then throws through the token the client passed in. The tests pass this
        // sleeper's own `token`, so `c` is set and the wait ends exactly as a user's cancel would.
        token.cancel();
        c->throwIfCancelled();
    }
};

// Adds request builders and helpers that read back what the sandbox received.
class ShippoClientTest : public testdata::ShippoClientFixture {
protected:
    // A fixed street, city, state, zip and country. Only the name and company vary.
    [[nodiscard]] static ShippoAddress address(std::string name, std::string company = "")
    {
        ShippoAddress a;
        a.name = std::move(name);
        a.company = std::move(company);
        a.street1 = "215 Clayton St.";
        a.city = "San Francisco";
        a.state = "CA";
        a.zip = "94117";
        a.country = "US";
        return a;
    }

    // Parcel fields are length, width, height, distance unit, weight and mass unit. This order
    // matches the body check in the rates test.
    [[nodiscard]] static ShippoRatesRequest ratesRequest()
    {
        ShippoRatesRequest r;
        r.from = address("Desk", "Gold Coins Inc.");
        r.to = address("Jane Roe", "Gold Coins Inc.");
        r.parcel = {"10", "8", "4", "in", "2.500", "lb"};
        r.shipDate = std::chrono::system_clock::now();
        return r;
    }

    // A rate of a fresh shipment, the first USPS one.
    [[nodiscard]] std::string uspsRate() const
    {
        // Each call buys nothing but sends a rates request. The sandbox logs it, so `lastBody()`
        // must be read after any `uspsRate()` call.
        const auto shipment = client.rates(ratesRequest());
        for (const auto& rate : shipment.rates) {
            if (rate.provider == "USPS") {
                return rate.objectId;
            }
        }
        // The empty id is then sent on, so later checks fail as well.
        ADD_FAILURE() << "no USPS rate";
        return {};
    }

    // Body of the most recent request the sandbox recorded, or a null json when it had none.
    [[nodiscard]] json lastBody() { return sandbox.requests().back().value("body", json()); }
};

TEST_F(ShippoClientTest, ValidateAddress_Valid_SendsAddressWithTokenAndDecodes)
{
    // The country is left empty on purpose: the request is expected to go out with "US".
    auto given = address("Jane Roe");
    given.country = "";
    const auto validated = client.validateAddress(given);

    ASSERT_TRUE(validated.validationResults && validated.validationResults->isValid);
    EXPECT_TRUE(*validated.validationResults->isValid);
    // The sandbox answers with a ZIP+4, so the zip gains a dash and extension.
    EXPECT_THAT(validated.zip.value_or(""), HasSubstr("94117-"));
    const auto request = sandbox.requests().back();
    EXPECT_EQ(request["path"], "/addresses/");
    EXPECT_EQ(request["authorization"], "ShippoToken " + testToken);
    EXPECT_EQ(request["contentType"], "application/json");
    EXPECT_EQ(request["body"]["validate"], true);
    EXPECT_EQ(request["body"]["country"], "US");
    // Exactly 11 fields: no stray fields are added to the address request.
    EXPECT_EQ(request["body"].size(), 11U);
}

// The stand-in's gate lets GUI tests edit the form while a request is in flight.
TEST_F(ShippoClientTest, SandboxGate_HoldsMatchingRequestsUntilReleased)
{
    // The gate matches any path starting "/addresses" and holds those POSTs until `release()`.
    sandbox.gate("POST", "/addresses*");
    // Runs on its own thread, because the request blocks at the gate.
    auto answer = std::async(std::launch::async, [&] { return client.validateAddress(address("Jane Roe")); });
    // Each poll is a round trip to the stand-in, so this waits without sleeping.
    for (int polls = 0; sandbox.held() == 0; ++polls) {
        // A ceiling on polls so a request that never arrives fails the test instead of hanging it.
        ASSERT_LT(polls, 100000);
    }
    // While the request is held, the call has not returned.
    EXPECT_EQ(answer.wait_for(0s), std::future_status::timeout);
    sandbox.release();

    const auto validated = answer.get();
    EXPECT_TRUE(validated.validationResults && validated.validationResults->isValid);
    EXPECT_EQ(sandbox.held(), 0);
    EXPECT_EQ(sandbox.count("POST /addresses/"), 1);
}

// A "not valid" answer is data, not an error. Both messages come back, and the second has no text.
TEST_F(ShippoClientTest, ValidateAddress_Invalid_ReturnedNotThrown)
{
    sandbox.scenario({{"validation", "invalid_many"}});
    const auto validated = client.validateAddress(address("Jane Roe"));
    ASSERT_TRUE(validated.validationResults && validated.validationResults->messages);
    EXPECT_EQ(validated.validationResults->isValid, false);
    EXPECT_THAT(*validated.validationResults->messages, SizeIs(2));
    EXPECT_FALSE(validated.validationResults->messages->at(1).text.has_value());
}

// Only the recipient's company is shortened, with every word but the last cut to its initial. The
// sender's company is sent unchanged. The recipient address has 10 fields. Without signature,
// insurance or customs, no `extra` or `customs_declaration` is sent.
TEST_F(ShippoClientTest, Rates_RecipientCompanyShortenedAndOptionalPartsLeftOut)
{
    const auto shipment = client.rates(ratesRequest());
    EXPECT_FALSE(shipment.rates.empty());

    const json body = lastBody();
    EXPECT_EQ(body["address_to"]["company"], "G C Inc.");
    EXPECT_EQ(body["address_from"]["company"], "Gold Coins Inc.");
    EXPECT_EQ(body["address_to"].size(), 10U);
    EXPECT_FALSE(body.contains("extra"));
    EXPECT_FALSE(body.contains("customs_declaration"));
    EXPECT_EQ(body["async"], false);
    EXPECT_EQ(body["parcels"], json::array({{{"weight", "2.500"},
                                             {"mass_unit", "lb"},
                                             {"length", "10"},
                                             {"width", "8"},
                                             {"height", "4"},
                                             {"distance_unit", "in"}}}));
    // The shipment date must parse as ISO 8601. Its exact value depends on the moment of the test.
    EXPECT_TRUE(text::parseIso8601(body["shipment_date"].get<std::string>()).has_value());
}

TEST_F(ShippoClientTest, Rates_ResidentialInsuranceAndCustoms_AllSent)
{
    auto request = ratesRequest();
    // A full country name is sent as its two-letter code.
    request.to.country = "Germany";
    request.isResidential = false;
    request.signatureConfirmation = "ADULT";
    request.insuranceAmount = "50";
    // A default customs info still yields a declaration, signed by the sender's name, with items
    // of quantity 1.
    request.customs = CustomsInfo{};
    const auto shipment = client.rates(request);
    EXPECT_FALSE(shipment.rates.empty());

    const json body = lastBody();
    EXPECT_EQ(body["address_to"]["is_residential"], false);
    EXPECT_EQ(body["address_to"]["country"], "DE");
    // Insurance is sent in USD along with the given amount.
    EXPECT_EQ(body["extra"],
              json({{"signature_confirmation", "ADULT"}, {"insurance", {{"amount", "50"}, {"currency", "USD"}}}}));
    EXPECT_EQ(body["customs_declaration"]["certify_signer"], "Desk");
    EXPECT_EQ(body["customs_declaration"]["items"][0]["quantity"], 1);
}

// An empty height makes the sandbox reject the parcel. The nested `__all__` error becomes one line
// prefixed with its field path.
TEST_F(ShippoClientTest, Rates_RejectedParcel_NestedFieldErrorFlattened)
{
    auto request = ratesRequest();
    request.parcel.height = "";
    const auto error = shippoErrorOf([&] { (void)client.rates(request); });
    EXPECT_EQ(error.kind(), ShippoError::Kind::Validation);
    EXPECT_EQ(std::string(error.what()),
              "parcels __all__: A parcel needs a template or all of length, width, height and distance_unit.");
}

// An answer already "SUCCESS" ends the purchase: no re-read and no pause. The body holds exactly
// the four fields shown.
TEST_F(ShippoClientTest, Purchase_ImmediateSuccess_NoPolling)
{
    const auto rate = uspsRate();
    const auto transaction = client.purchase(rate, "ZPLII", "PW|JANE ROE|San Francisco CA|USPS Priority Mail|8.19");
    EXPECT_EQ(transaction.status, "SUCCESS");
    EXPECT_EQ(transaction.rate, rate);
    EXPECT_EQ(sandbox.count("GET /transactions/" + transaction.objectId), 0);
    EXPECT_TRUE(sleeper.pauses().empty());
    EXPECT_EQ(lastBody(), json({{"rate", rate},
                                {"label_file_type", "ZPLII"},
                                {"async", false},
                                {"metadata", "PW|JANE ROE|San Francisco CA|USPS Priority Mail|8.19"}}));
}

// Each re-read is preceded by a 1.5 s pause. The third read sees SUCCESS, and the label URL
// arrives with it. A `nullopt` metadata is left out of the body.
TEST_F(ShippoClientTest, Purchase_SettlesOnThirdRead_ThreeReadsThreePauses)
{
    sandbox.scenario({{"purchase", "settle"}, {"settleAfter", 3}});
    const auto transaction = client.purchase(uspsRate(), "ZPLII", std::nullopt);
    EXPECT_EQ(transaction.status, "SUCCESS");
    EXPECT_TRUE(transaction.labelUrl && !transaction.labelUrl->empty());
    EXPECT_EQ(sandbox.count("GET /transactions/" + transaction.objectId), 3);
    EXPECT_THAT(sleeper.pauses(), ElementsAre(1500ms, 1500ms, 1500ms));
    EXPECT_FALSE(lastBody().contains("metadata"));
}

// The status is still QUEUED after ten pause-then-read rounds. The transaction is returned as it
// stands rather than thrown.
TEST_F(ShippoClientTest, Purchase_NeverSettles_ReturnsQueuedAfterTenReads)
{
    sandbox.scenario({{"purchase", "never"}});
    const auto transaction = client.purchase(uspsRate(), "PDF", "");
    EXPECT_EQ(transaction.status, "QUEUED");
    EXPECT_EQ(sandbox.count("GET /transactions/" + transaction.objectId), 10);
    EXPECT_THAT(sleeper.pauses(), SizeIs(10));
    EXPECT_THAT(sleeper.pauses(), Each(1500ms));
}

// Texts are joined with " • ". Messages without text are skipped, control characters are removed
// and surrounding blanks trimmed. A text with no words left ("\0 ." or blanks) counts as none.
// With nothing left, "Label purchase failed." is used. "error_later" fails only on the re-read,
// after one pause.
TEST_F(ShippoClientTest, Purchase_ErrorStatus_ThrowsMessagesJoined)
{
    struct Case {
        const char* mode;
        json messages;
        const char* expected;
    };
    const Case cases[] = {
        {"error", json::array({{{"text", "A"}}, {{"source", "USPS"}}, {{"text", "B"}}}), "A • B"},
        {"error", nullptr, "Label purchase failed."},
        {"error", json::array({{{"code", "x"}}}), "Label purchase failed."},
        {"error_later", json::array(), "Label purchase failed."},
        {"error_later", json::array({{{"text", "Carrier timed out."}}}), "Carrier timed out."},
        {"error",
         json::array({{{"text", "\0Carrier\x01 timed out."s}}, {{"text", "\0 ."s}}, {{"text", "  Try again.\n"}}}),
         "Carrier timed out. • Try again."},
        {"error", json::array({{{"text", "\0"s}}, {{"text", "   "}}}), "Label purchase failed."},
    };
    for (const Case& c : cases) {
        // `settleAfter` 2 lets "error_later" report its error on a re-read rather than in the
        // purchase answer.
        sandbox.scenario({{"purchase", c.mode}, {"settleAfter", 2}, {"purchaseMessages", c.messages}});
        const auto error = shippoErrorOf([&] { (void)client.purchase(uspsRate(), "ZPLII", std::nullopt); });
        EXPECT_EQ(error.kind(), ShippoError::Kind::Api) << c.expected;
        EXPECT_EQ(std::string(error.what()), c.expected);
    }
}

// A lower-case "success" is not a pending status, so it is returned at once without polling. 140
// characters of metadata are sent as the first 100.
TEST_F(ShippoClientTest, Purchase_LowerCaseStatusOrLongMetadata_ReturnedAtOnceMetadataCut)
{
    sandbox.scenario({{"purchase", "lowercase"}});
    const std::string metadata(140, 'x');
    const auto transaction = client.purchase(uspsRate(), "ZPLII", metadata);
    EXPECT_EQ(transaction.status, "success");
    EXPECT_TRUE(sleeper.pauses().empty());
    EXPECT_EQ(lastBody()["metadata"], std::string(100, 'x'));
}

TEST_F(ShippoClientTest, Purchase_SuccessWithoutLabelOrWithPdfForZpl_ReturnedAsItCame)
{
    sandbox.scenario({{"purchase", "no_label_url"}});
    // A success without a label URL still returns, with an empty URL rather than an error.
    EXPECT_EQ(client.purchase(uspsRate(), "ZPLII", std::nullopt).labelUrl, "");

    sandbox.scenario({{"purchase", "pdf_for_zpl"}});
    // A PDF label offered for a ZPL purchase is passed on as it came, and it downloads as PDF.
    const auto fallback = client.purchase(uspsRate(), "ZPLII", std::nullopt);
    ASSERT_TRUE(fallback.labelUrl);
    EXPECT_TRUE(client.downloadLabel(*fallback.labelUrl).starts_with("%PDF-"));
}

// The fault lets the first re-read through (WAITING) and fails the second with a 502. Money was
// already spent, so the client throws `PurchaseIncomplete` instead of a plain error. It keeps the
// id, the last status seen and the original HTTP error.
TEST_F(ShippoClientTest, Purchase_ReReadFailsAfterTransactionExists_KeepsTheLabel)
{
    sandbox.scenario({{"purchase", "settle"}, {"settleAfter", 5}});
    sandbox.fault({{"method", "GET"}, {"path", "/transactions/*"}, {"skip", 1}, {"status", 502}, {"body", "gateway"}});
    const auto rate = uspsRate();
    try {
        (void)client.purchase(rate, "ZPLII", std::nullopt);
        FAIL() << "no error";
    }
    catch (const PurchaseIncomplete& e) {
        EXPECT_EQ(e.lastStatus(), "WAITING");
        EXPECT_EQ(std::string(e.what()), "Shippo HTTP 502: gateway");
        EXPECT_EQ(sandbox.count("GET /transactions/" + e.transactionId()), 2);
        try {
            std::rethrow_exception(e.original());
        }
        catch (const ShippoError& original) {
            EXPECT_EQ(original.kind(), ShippoError::Kind::Http);
            EXPECT_EQ(original.status(), 502);
        }
    }
}

// A paid answer the strict decoder refuses still yields `PurchaseIncomplete` when it names a
// non-empty string id. A status that is missing or not a string becomes "UNKNOWN". Without a
// usable id, the plain `DecodingError` escapes instead.
TEST_F(ShippoClientTest, Purchase_PaidAnswerThatDoesNotDecode_KeepsTheLabelWhenItNamesOne)
{
    struct Case {
        json body; // the 2xx answer to the purchase
        std::optional<std::string> id;
        std::string status;
    };
    const Case cases[] = {
        // The rate as an object, as some accounts answer: strict decoding fails, the id is there.
        {{{"object_id", "T1"}, {"status", "SUCCESS"}, {"rate", {{"object_id", "R1"}}}}, "T1", "SUCCESS"},
        {{{"object_id", "T2"}, {"status", 7}}, "T2", "UNKNOWN"},
        {{{"object_id", "T3"}}, "T3", "UNKNOWN"},
        {{{"object_id", 42}, {"status", "SUCCESS"}}, std::nullopt, ""},
        {{{"object_id", ""}, {"status", "SUCCESS"}, {"rate", {{"object_id", "R1"}}}}, std::nullopt, ""},
        {{{"status", "SUCCESS"}, {"rate", {{"object_id", "R1"}}}}, std::nullopt, ""},
        {"not json", std::nullopt, ""},
    };
    const auto rate = uspsRate();
    for (const Case& c : cases) {
        // The dumped body labels each failure so the failing case can be seen.
        const std::string label = c.body.dump();
        // Fires once per case, answering the purchase POST with the given 201 body.
        sandbox.fault(
            {{"method", "POST"}, {"path", "/transactions/"}, {"status", 201}, {"body", c.body}, {"times", 1}});
        try {
            (void)client.purchase(rate, "ZPLII", std::nullopt);
            ADD_FAILURE() << "no error: " << label;
        }
        catch (const PurchaseIncomplete& e) {
            EXPECT_EQ(e.transactionId(), c.id) << label;
            EXPECT_EQ(e.lastStatus(), c.status) << label;
            EXPECT_THROW(std::rethrow_exception(e.original()), DecodingError) << label;
        }
        catch (const DecodingError&) {
            // Reaching this handler is right only for cases that name no usable id.
            EXPECT_EQ(c.id, std::nullopt) << label;
        }
    }
}

// A re-read that doesn't decode, or that names another id, leaves the client holding the id it
// bought. The path from the odd answer is never followed. The status seen in that answer is still
// reported.
TEST_F(ShippoClientTest, Purchase_ReReadOddOrOfAnotherTransaction_KeepsTheBoughtLabel)
{
    const json odd[] = {
        {{"object_id", "ignored"}, {"status", "WAITING"}, {"rate", {{"object_id", "R1"}}}},
        {{"object_id", "../refunds"}, {"status", "SUCCESS"}},
    };
    const std::string statuses[] = {"WAITING", "SUCCESS"};
    sandbox.scenario({{"purchase", "never"}});
    for (std::size_t i = 0; i < std::size(odd); ++i) {
        sandbox.fault(
            {{"method", "GET"}, {"path", "/transactions/*"}, {"status", 200}, {"body", odd[i]}, {"times", 1}});
        try {
            (void)client.purchase(uspsRate(), "ZPLII", std::nullopt);
            ADD_FAILURE() << "no error: " << odd[i];
        }
        catch (const PurchaseIncomplete& e) {
            // One purchase per pass, so the count rises by one each time.
            EXPECT_EQ(sandbox.count("POST /transactions/"), static_cast<int>(i + 1));
            // Exactly one read of the bought id: the odd answer ended the polling after its first
            // re-read.
            EXPECT_EQ(sandbox.count("GET /transactions/" + e.transactionId()), 1) << "the bought id: " << odd[i];
            EXPECT_EQ(e.lastStatus(), statuses[i]);
            EXPECT_THROW(std::rethrow_exception(e.original()), DecodingError);
        }
    }
}

// A cancel before the POST leaves nothing bought. A cancel during the first pause comes after the
// purchase, so the label is kept as `PurchaseIncomplete` with status QUEUED.
TEST_F(ShippoClientTest, Purchase_CancelledDuringPoll_KeepsTheLabel)
{
    sandbox.scenario({{"purchase", "never"}});
    platform::CancellationToken cancel;
    const auto rate = uspsRate();
    cancel.cancel();
    // Cancelled before the POST: nothing is bought, the plain cancellation comes back.
    EXPECT_THROW((void)client.purchase(rate, "ZPLII", std::nullopt, &cancel), CancelledError);
    EXPECT_EQ(sandbox.count("POST /transactions/"), 0);

    CancellingSleeper cancelling;
    ShippoClient cancellingClient{config(), transport, keys, cancelling, clock};
    try {
        (void)cancellingClient.purchase(rate, "ZPLII", std::nullopt, &cancelling.token);
        FAIL() << "no error";
    }
    catch (const PurchaseIncomplete& e) {
        EXPECT_EQ(e.lastStatus(), "QUEUED");
        EXPECT_FALSE(e.transactionId().empty());
        EXPECT_THROW(std::rethrow_exception(e.original()), CancelledError);
    }
}

// Refusals (400, 401, 404, 422) become `Validation`. 302, 429 and 5xx become `Http`. Validation
// text comes from the field errors, or else "Shippo rejected the request (N)." Http text is
// "Shippo HTTP N:" followed by the trimmed body.
TEST_F(ShippoClientTest, Request_ErrorAnswers_MappedToErrorKinds)
{
    struct Case {
        json fault;
        ShippoError::Kind kind;
        int status; // a refusal keeps its status, which tells a refusal for good from one for now
        std::string text;
    };
    // The second case has five keys: sorted and cut at four lines, "rate" is the one dropped.
    const Case cases[] = {
        {{{"status", 400}, {"body", {{"rate", {"This field is required."}}}}},
         ShippoError::Kind::Validation,
         400,
         "rate: This field is required."},
        {{{"status", 400},
          {"body",
           {{"parcels", {"This field is required."}},
            {"address_to", {{"zip", {"Bad zip."}}, {"city", {"Bad city."}}}},
            {"customs_declaration", {"Not found."}},
            {"rate", {"Cut off after four lines."}}}}},
         ShippoError::Kind::Validation,
         400,
         "address_to city: Bad city.\naddress_to zip: Bad zip.\ncustoms_declaration: Not found.\n"
         "parcels: This field is required."},
        {{{"status", 400}, {"body", {{"address_from", {{{"__all__", {"For an Address, a street is required."}}}}}}}},
         ShippoError::Kind::Validation,
         400,
         "address_from __all__: For an Address, a street is required."},
        {{{"status", 401}, {"body", {{"detail", "Token does not exist"}}}},
         ShippoError::Kind::Validation,
         401,
         "detail: Token does not exist"},
        // The carrier's words, whatever bytes stand around them; a message without words is none.
        {{{"status", 401}, {"body", {{"detail", "\0Invalid token\x1b"s}}}},
         ShippoError::Kind::Validation,
         401,
         "detail: Invalid token"},
        {{{"status", 401}, {"body", {{"detail", std::string(300, ' ') + "Invalid token"}}}},
         ShippoError::Kind::Validation,
         401,
         "detail: Invalid token"},
        {{{"status", 400}, {"body", {{"detail", "\0"s}, {"zip", {" . "}}}}},
         ShippoError::Kind::Validation,
         400,
         "Shippo rejected the request (400)."},
        // Field names are read as the words are: a name without words names nothing, control
        // characters go, and a long name leaves the line to the words.
        {{{"status", 401}, {"body", {{"\0"s, "Invalid token"}}}}, ShippoError::Kind::Validation, 401, "Invalid token"},
        {{{"status", 400}, {"body", {{" \t.", {{"zip", {"Bad zip."}}}}}}},
         ShippoError::Kind::Validation,
         400,
         "zip: Bad zip."},
        {{{"status", 400}, {"body", {{"address_to\x1b[2J", {{"\x07zip\u009b", {"Bad zip."}}}}}}},
         ShippoError::Kind::Validation,
         400,
         "address_to[2J zip: Bad zip."},
        {{{"status", 401}, {"body", {{std::string(298, 'k'), "Invalid token"}}}},
         ShippoError::Kind::Validation,
         401,
         std::string(100, 'k') + ": Invalid token"},
        {{{"status", 400}, {"body", {{std::string(60, 'a'), {{std::string(60, 'b'), {"Bad zip."}}}}}}},
         ShippoError::Kind::Validation,
         400,
         std::string(60, 'a') + " " + std::string(39, 'b') + ": Bad zip."},
        {{{"status", 502}, {"body", std::string(300, ' ') + "Bad gateway"}},
         ShippoError::Kind::Http,
         502,
         "Shippo HTTP 502: Bad gateway"},
        {{{"status", 404},
          {"contentType", "text/html"},
          {"body", "<h1>Not Found</h1><p>The requested URL /transactions/x was not found on this server.</p>"}},
         ShippoError::Kind::Validation,
         404,
         "Shippo rejected the request (404)."},
        // Still limited after every retry; a reset already past waits a second each time.
        {{{"status", 429},
          {"body", "Too Many Requests"},
          {"headers", {{"X-RateLimit-Reset", "1767225600"}}},
          {"times", 4}},
         ShippoError::Kind::Http,
         429,
         "Shippo is limiting requests \u2014 try again in 1 s."},
        {{{"status", 422}, {"body", {{"count", 3}, {"ok", true}}}},
         ShippoError::Kind::Validation,
         422,
         "Shippo rejected the request (422)."},
        {{{"status", 500}, {"body", "<h1>Server Error (500)</h1>"}},
         ShippoError::Kind::Http,
         500,
         "Shippo HTTP 500: <h1>Server Error (500)</h1>"},
        {{{"status", 302}, {"body", ""}}, ShippoError::Kind::Http, 302, "Shippo HTTP 302: "},
    };
    // Every case targets the same path, so each fault must be consumed before the next case runs.
    for (const Case& c : cases) {
        json fault = c.fault;
        fault["path"] = "/transactions/abc";
        if (!fault.contains("times")) {
            // One use per fault unless the case says otherwise. The 429 case sets four, to outlast
            // the first try and all three retries.
            fault["times"] = 1;
        }
        sandbox.fault(fault);
        const auto error = shippoErrorOf([&] { (void)client.transaction("abc"); });
        EXPECT_EQ(error.kind(), c.kind) << c.text;
        EXPECT_EQ(error.status(), c.status) << c.text;
        EXPECT_EQ(std::string(error.what()), c.text);
    }
}

// A limited GET waits until the reset and retries, at most three times. Waits are capped at a
// minute and are at least a second.
TEST_F(ShippoClientTest, Request_GetRateLimited_WaitsUntilResetAtMostThreeTimes)
{
    const auto bought = client.purchase(uspsRate(), "ZPLII", std::nullopt);
    const std::vector<std::pair<std::string, std::function<void()>>> gets = {
        {"/transactions/" + bought.objectId, [&] { (void)client.transaction(bought.objectId); }},
        {"/tracks/usps/9205590164917337534322", [&] { (void)client.track("usps", "9205590164917337534322"); }},
        {"/carrier_accounts", [&] { (void)client.carrierAccounts(); }},
    };
    // The clock is floored to whole seconds so that "reset minus now" comes out exact, such as 5
    // s.
    clock.set(std::chrono::floor<std::chrono::seconds>(clock.now()));
    const auto inSeconds = [&](long long seconds) {
        const auto now = std::chrono::floor<std::chrono::seconds>(clock.now().time_since_epoch()).count();
        return std::to_string(now + seconds);
    };
    const auto tooMany = [&](const std::string& path, json headers, int times) {
        sandbox.fault({{"method", "GET"},
                       {"path", path},
                       {"status", 429},
                       {"body", "Too Many Requests"},
                       {"headers", std::move(headers)},
                       {"times", times}});
    };
    for (const auto& [path, get] : gets) {
        const std::size_t before = sleeper.pauses().size();
        // Until the reset, then through; a reset far off or past waits a minute or a second.
        tooMany(path, {{"X-RateLimit-Reset", inSeconds(5)}}, 1);
        // A reset a day away is capped at a 60 s wait.
        tooMany(path, {{"X-RateLimit-Reset", inSeconds(86'400)}}, 1);
        // A reset already past still waits 1 s.
        tooMany(path, {{"X-RateLimit-Reset", inSeconds(-30)}}, 1);
        get();
        const auto pauses = sleeper.pauses();
        EXPECT_THAT(std::vector(pauses.begin() + static_cast<std::ptrdiff_t>(before), pauses.end()),
                    ElementsAre(5s, 60s, 1s))
            << path;
    }

    // Without a reset time: 2, 4 and 8 s, then the error says so.
    const std::size_t before = sleeper.pauses().size();
    // Four refusals: the first try and three retries, each without a reset time.
    tooMany("/carrier_accounts", json::object(), 4);
    const auto error = shippoErrorOf([&] { (void)client.carrierAccounts(); });
    EXPECT_EQ(error.kind(), ShippoError::Kind::Http);
    EXPECT_EQ(error.status(), 429);
    // The next backoff after 2, 4 and 8 s would be 16 s, and that is the wait reported.
    EXPECT_EQ(std::string(error.what()), "Shippo is limiting requests \u2014 try again in 16 s.");
    const auto pauses = sleeper.pauses();
    EXPECT_THAT(std::vector(pauses.begin() + static_cast<std::ptrdiff_t>(before), pauses.end()),
                ElementsAre(2s, 4s, 8s));
    // Four requests from the earlier round on this path (three refused, one through) plus the four
    // here.
    EXPECT_EQ(sandbox.count("GET /carrier_accounts"), 4 + 4);
}

// A limited POST is not repeated, even with a reset in the past: one request, no pause. A cancel
// during a GET's wait also ends the retries after the first request.
TEST_F(ShippoClientTest, Request_PostRateLimitedOrWaitCancelled_NotRepeated)
{
    sandbox.fault({{"method", "POST"},
                   {"path", "/transactions/"},
                   {"status", 429},
                   {"headers", {{"X-RateLimit-Reset", "0"}}},
                   {"times", 1}});
    const auto error = shippoErrorOf([&] { (void)client.purchase("rate", "ZPLII", std::nullopt); });
    EXPECT_EQ(std::string(error.what()), "Shippo is limiting requests \u2014 try again in 1 s.");
    EXPECT_EQ(sandbox.count("POST /transactions/"), 1);
    EXPECT_TRUE(sleeper.pauses().empty());

    CancellingSleeper cancelling;
    ShippoClient cancellingClient{config(), transport, keys, cancelling, clock};
    // No "times" is given, so every try would be refused. Only the cancel ends the call.
    sandbox.fault({{"method", "GET"}, {"path", "/carrier_accounts"}, {"status", 429}});
    EXPECT_THROW((void)cancellingClient.carrierAccounts(&cancelling.token), CancelledError);
    EXPECT_EQ(sandbox.count("GET /carrier_accounts"), 1);
}

TEST_F(ShippoClientTest, Request_UnknownTokenOrUndecodableAnswer_ValidationAndDecodingErrors)
{
    // An unknown token stored under a second name and made the active key: the sandbox's 401
    // detail comes through as the message.
    keys.set("shippo_test_", "Broken");
    settings.setValue("shippo.activeKeyName", std::string("Broken"));
    EXPECT_EQ(std::string(shippoErrorOf([&] { (void)client.carrierAccounts(); }).what()),
              "detail: Token does not exist");

    settings.setValue("shippo.activeKeyName", std::string("Test"));
    // A 200 answer the client cannot decode raises `DecodingError`, not a `ShippoError`.
    sandbox.fault({{"path", "/carrier_accounts"}, {"status", 200}, {"body", {{"results", {{{"carrier", "usps"}}}}}}});
    EXPECT_THROW((void)client.carrierAccounts(), DecodingError);
}

TEST_F(ShippoClientTest, Request_NoActiveKey_NoRequestSent)
{
    // With the only key deleted there is no active key, so the call fails before any traffic.
    keys.deleteKey("Test");
    const auto error = shippoErrorOf([&] { (void)client.validateAddress(address("Jane Roe")); });
    EXPECT_EQ(error.kind(), ShippoError::Kind::NoToken);
    EXPECT_EQ(std::string(error.what()), "No Shippo API token set. Add one in Settings.");
    EXPECT_EQ(sandbox.totalRequests(), 0);
}

TEST_F(ShippoClientTest, Request_RefusedConnection_TransportErrorUnchanged)
{
    auto closed = config();
    // Nothing listens on port 1. The refused connection surfaces as the transport's own error, not
    // wrapped in a `ShippoError`.
    closed.apiRoot = "http://127.0.0.1:1/";
    ShippoClient unreachable{closed, transport, keys, sleeper, clock};
    EXPECT_THROW((void)unreachable.carrierAccounts(), platform::TransportError);
}

TEST_F(ShippoClientTest, PathSegments_FromOutside_BadOnesRejectedBeforeAnyTraffic)
{
    // Each segment is refused before any request: blanks, "/", "?", "#", "%", dot segments, empty
    // strings, control characters, non-ASCII spaces and an invalid UTF-8 byte.
    for (const std::string bad : {"9400 1", "94/00", "94?x", "94#x", "94%2F", ".", "..", "", "94\t", "94\n", "94\x7f",
                                  "94\xc2\xa0", "94\xe2\x80\xa8", "\xff"}) {
        const auto error = shippoErrorOf([&] { (void)client.track("usps", bad); });
        EXPECT_EQ(error.kind(), ShippoError::Kind::Api);
        EXPECT_EQ(std::string(error.what()), "Bad API path: tracks/usps/" + bad);
    }
    // The carrier segment is checked the same way as the number.
    EXPECT_EQ(std::string(shippoErrorOf([&] { (void)client.track("us ps", "1"); }).what()),
              "Bad API path: tracks/us ps/1");
    EXPECT_EQ(std::string(shippoErrorOf([&] { (void)client.transaction("../refunds"); }).what()),
              "Bad API path: transactions/../refunds");
    EXPECT_EQ(std::string(shippoErrorOf([&] { (void)client.manifest("../refunds"); }).what()),
              "Bad API path: manifests/../refunds");
    // No request reached the sandbox over all these calls.
    EXPECT_EQ(sandbox.totalRequests(), 0);
}

TEST_F(ShippoClientTest, Track_KnownNumberAndUnknownCarrier)
{
    // Only this number has a status in the sandbox.
    sandbox.scenario({{"trackStatuses", {{"9205590164917337534322", "DELIVERED"}}}});
    const auto status = client.track("usps", "9205590164917337534322");
    EXPECT_EQ(sandbox.requests().back()["path"], "/tracks/usps/9205590164917337534322");
    ASSERT_TRUE(status.trackingStatus);
    EXPECT_EQ(status.trackingStatus->status, "DELIVERED");

    // An unknown number comes back without a tracking status rather than as an error.
    const auto unknown = client.track("usps", "9400100000000000000000");
    EXPECT_FALSE(unknown.trackingStatus.has_value());

    // Upper case passes the path check, and the sandbox itself rejects it with a detail message.
    EXPECT_EQ(std::string(shippoErrorOf([&] { (void)client.track("USPS", "1"); }).what()),
              "detail: Carrier with name 'USPS' is not supported.");
}

// A refund starts QUEUED. With `refundSettleAfter` 2, the first read shows REFUNDPENDING and the
// second REFUNDED. A second refund of the same label is refused, with the field error as its text.
TEST_F(ShippoClientTest, Refund_BoughtLabel_PendingThenRefundedAndDuplicateRejected)
{
    const auto bought = client.purchase(uspsRate(), "ZPLII", std::nullopt);
    const auto refund = client.refund(bought.objectId);
    EXPECT_EQ(refund.status, "QUEUED");
    EXPECT_EQ(lastBody(), json({{"transaction", bought.objectId}, {"async", false}}));
    sandbox.scenario({{"refundSettleAfter", 2}});
    EXPECT_EQ(client.transaction(bought.objectId).status, "REFUNDPENDING");
    EXPECT_EQ(client.transaction(bought.objectId).status, "REFUNDED");

    EXPECT_EQ(std::string(shippoErrorOf([&] { (void)client.refund(bought.objectId); }).what()),
              "transaction: Refund with this Transaction already exists.");
}

TEST_F(ShippoClientTest, DownloadLabel_BoughtLabel_BytesWithoutToken)
{
    const auto bought = client.purchase(uspsRate(), "ZPLII", std::nullopt);
    ASSERT_TRUE(bought.labelUrl);
    // The label URL is fetched as given, and the ZPL bytes start with "^XA".
    const std::string zpl = client.downloadLabel(*bought.labelUrl);
    EXPECT_TRUE(zpl.starts_with("^XA"));
    const auto request = sandbox.requests().back();
    EXPECT_THAT(request["path"].get<std::string>(), HasSubstr("/documents/"));
    // Label downloads carry no Authorization header.
    EXPECT_EQ(request["authorization"], "");
}

TEST_F(ShippoClientTest, DownloadLabel_FailedOrUnsafeAddress_Errors)
{
    // The fault has no "times", so every download under /documents/ is denied. The error says
    // "label download" instead of echoing the body.
    sandbox.fault({{"path", "/documents/*"}, {"status", 403}, {"body", "<Error>AccessDenied</Error>"}});
    const auto denied = shippoErrorOf([&] { (void)client.downloadLabel(sandbox.apiRoot() + "documents/x.pdf"); });
    EXPECT_EQ(denied.kind(), ShippoError::Kind::Http);
    EXPECT_EQ(std::string(denied.what()), "Shippo HTTP 403: label download");

    // Another host, another scheme, a file URL, non-URLs, a bare path and an empty string are all
    // refused before any request.
    for (const std::string bad : {"http://deliver.example.com/label.pdf", "ftp://127.0.0.1/label.pdf",
                                  "file:///etc/passwd", "not a url", "/documents/x.pdf", ""}) {
        const auto error = shippoErrorOf([&] { (void)client.downloadLabel(bad); });
        EXPECT_EQ(error.kind(), ShippoError::Kind::Api) << bad;
        EXPECT_EQ(std::string(error.what()), "Bad label URL") << bad;
    }
    // Only the one denied download reached the sandbox.
    EXPECT_EQ(sandbox.count("GET /documents/x.pdf"), 1);
}

// Redirects may be relative, absolute, root-relative or scheme-relative within the same origin.
// Five hops are followed, and a sixth ends in the 302. A 302 without a Location also ends there. A
// hop to another origin or scheme is refused as a bad URL.
TEST_F(ShippoClientTest, DownloadLabel_Redirects_FollowedUpToFiveOverPermittedSchemes)
{
    const std::string origin = sandbox.apiRoot();
    // Without a count, the redirect keeps answering, so each chain can be walked again.
    const auto redirect = [&](const std::string& from, const std::string& to, int times = -1) {
        sandbox.fault(
            {{"method", "GET"}, {"path", from}, {"status", 302}, {"headers", {{"Location", to}}}, {"times", times}});
    };
    // Five hops, relative and absolute, end at the document.
    redirect("/r1", "r2");
    redirect("/r2", origin + "r3");
    redirect("/r3", "/r4");
    redirect("/r4", "//127.0.0.1:" + std::to_string(sandbox.port()) + "/r5");
    redirect("/r5", "/documents/five.zpl");
    EXPECT_TRUE(client.downloadLabel(origin + "r1").starts_with("^XA"));
    EXPECT_EQ(sandbox.requests().back()["authorization"], "");

    redirect("/r0", "r1"); // a sixth hop
    EXPECT_EQ(std::string(shippoErrorOf([&] { (void)client.downloadLabel(origin + "r0"); }).what()),
              "Shippo HTTP 302: label download");
    // Still one: the six-hop chain never reached the document.
    EXPECT_EQ(sandbox.count("GET /documents/five.zpl"), 1);

    // A 302 with no Location header cannot be followed.
    sandbox.fault({{"method", "GET"}, {"path", "/nowhere"}, {"status", 302}});
    EXPECT_EQ(std::string(shippoErrorOf([&] { (void)client.downloadLabel(origin + "nowhere"); }).what()),
              "Shippo HTTP 302: label download");

    for (const std::string bad :
         {"http://deliver.example.com/label.zpl", "ftp://127.0.0.1/label.zpl", "file:///etc/passwd"}) {
        // Fires once per bad target, so the next pass sets its own.
        redirect("/away", bad, 1);
        const auto error = shippoErrorOf([&] { (void)client.downloadLabel(origin + "away"); });
        EXPECT_EQ(std::string(error.what()), "Bad label URL") << bad;
    }
}

// 120 accounts in the sandbox, but only the first page of 100 is read. The carrier name keeps its
// case, and a missing `active` stays unset rather than defaulting.
TEST_F(ShippoClientTest, CarrierAccounts_MoreThanOnePage_FirstPageOnly)
{
    json accounts = json::array();
    for (int i = 0; i < 120; ++i) {
        accounts.push_back({{"object_id", "account" + std::to_string(i)}, {"carrier", i == 0 ? "USPS" : "fedex"}});
    }
    accounts[1] = {{"object_id", "account1"}, {"carrier", "usps"}, {"active", false}};
    sandbox.carrierAccounts(accounts);
    const auto listed = client.carrierAccounts();
    ASSERT_THAT(listed, SizeIs(100));
    EXPECT_EQ(listed[0].carrier, "USPS");
    EXPECT_FALSE(listed[0].active.has_value());
    EXPECT_EQ(listed[1].active, false);
    EXPECT_EQ(sandbox.count("GET /carrier_accounts"), 1);
}

class ManifestTest : public ShippoClientTest {
protected:
    // Buys a label first, so each test has a transaction to put on a manifest.
    void SetUp() override { (void)client.purchase(uspsRate(), "ZPLII", std::nullopt); }

    // The first carrier account in the sandbox.
    [[nodiscard]] std::string uspsAccount() const { return client.carrierAccounts().at(0).objectId; }
};

TEST_F(ManifestTest, CreateManifest_Success_ReturnedWithoutPolling)
{
    // A local evening (TZ=America/New_York), sent as the next day in UTC, whole seconds.
    const auto date = *text::parseIso8601("2026-03-05T21:30:15.678-05:00");
    const auto manifest = client.createManifest(uspsAccount(), address("Desk"), date);
    EXPECT_EQ(manifest.status, "SUCCESS");
    ASSERT_TRUE(manifest.documents && manifest.transactions);
    EXPECT_THAT(*manifest.transactions, SizeIs(1));
    EXPECT_TRUE(sleeper.pauses().empty());
    const json body = lastBody();
    // Sent in UTC with the fraction of a second dropped.
    EXPECT_EQ(body["shipment_date"], "2026-03-06T02:30:15Z");
    EXPECT_EQ(body["address_from"]["name"], "Desk");
    EXPECT_EQ(body["async"], false);
    // The form's document downloads like a label, as a PDF.
    EXPECT_TRUE(client.downloadLabel(manifest.documents->at(0)).starts_with("%PDF-"));
}

TEST_F(ManifestTest, CreateManifest_QueuedThenSuccessOnThirdRead)
{
    // QUEUED at first. The third read, each after a 1.5 s pause, sees SUCCESS.
    sandbox.scenario({{"manifest", "queued"}, {"manifestAfter", 3}});
    const auto manifest = client.createManifest(uspsAccount(), address("Desk"), std::chrono::system_clock::now());
    EXPECT_EQ(manifest.status, "SUCCESS");
    EXPECT_EQ(sandbox.count("GET /manifests/" + manifest.objectId), 3);
    EXPECT_THAT(sleeper.pauses(), ElementsAre(1500ms, 1500ms, 1500ms));
}

TEST_F(ManifestTest, CreateManifest_UnfinishedOrRefused_Messages)
{
    const std::string cannot = "Shippo couldn't create the SCAN form — usually this means today's labels were "
                               "already manifested, or the carrier doesn't allow it for these labels.";
    struct Case {
        const char* mode;
        std::string text;
        std::size_t pauses;
        bool carriesId; // a form still being made can be read again later
    };
    // A refusal carries no id. A missing status shows as "unknown", and a lower-case status ends
    // the polling at once. A never-finishing form stops after ten pauses.
    const Case cases[] = {
        {"error", cannot, 0, false},
        {"no_status", "Shippo is still generating the SCAN form (status: unknown). Try again in a minute.", 0, true},
        {"lowercase", "Shippo is still generating the SCAN form (status: success). Try again in a minute.", 0, true},
        {"never", "Shippo is still generating the SCAN form (status: QUEUED). Try again in a minute.", 10, true},
    };
    for (const Case& c : cases) {
        (void)client.purchase(uspsRate(), "ZPLII", std::nullopt);
        sandbox.scenario({{"manifest", c.mode}});
        const std::size_t before = sleeper.pauses().size();
        const auto error = shippoErrorOf(
            [&] { (void)client.createManifest(uspsAccount(), address("Desk"), std::chrono::system_clock::now()); });
        EXPECT_EQ(error.kind(), ShippoError::Kind::Api) << c.mode;
        EXPECT_EQ(std::string(error.what()), c.text);
        EXPECT_EQ(sleeper.pauses().size() - before, c.pauses) << c.mode;
        if (c.carriesId) {
            // The id names the form the stand-in is still making.
            const int reads = sandbox.count("GET /manifests/" + error.objectId());
            // Reading the form by the carried id reaches it, with one more request.
            EXPECT_EQ(client.manifest(error.objectId()).objectId, error.objectId()) << c.mode;
            EXPECT_EQ(sandbox.count("GET /manifests/" + error.objectId()), reads + 1) << c.mode;
        }
        else {
            EXPECT_EQ(error.objectId(), "") << c.mode;
        }
    }
}

// The first manifest takes the only label. A second for the same account finds nothing to include
// and is refused with the sandbox's detail.
TEST_F(ManifestTest, CreateManifest_NothingToManifest_ValidationWithDetail)
{
    const auto account = uspsAccount();
    (void)client.createManifest(account, address("Desk"), std::chrono::system_clock::now());
    const auto error =
        shippoErrorOf([&] { (void)client.createManifest(account, address("Desk"), std::chrono::system_clock::now()); });
    EXPECT_EQ(error.kind(), ShippoError::Kind::Validation);
    EXPECT_EQ(std::string(error.what()),
              "detail: No transactions exist for Manifest request, or have already been assigned to an existing "
              "Manifest. Check that zip code matches");
}

} // namespace
} // namespace postwick::shipping
