/*
 * Checks how JSON answers from the shipping API are decoded into typed records. Each record's
 * static parse takes the raw response text. Keys a record does not define are ignored. An optional
 * key that is missing decodes the same as one that is null: both come out absent. A required key
 * that is missing, null or of the wrong JSON type makes parse throw DecodingError. The failure
 * cases run as one parameterized test. It compares the whole error text, which names the record
 * and the path to the bad key.
 */
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/shipping/ShippoCarrierAccountList.h"
#include "core/shipping/ShippoList.h"
#include "core/shipping/ShippoManifest.h"
#include "core/shipping/ShippoRefund.h"
#include "core/shipping/ShippoShipment.h"
#include "core/shipping/ShippoShipmentListed.h"
#include "core/shipping/ShippoTrackStatus.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/shipping/ShippoValidatedAddress.h"

using namespace postwick::shipping;

namespace {

// A shipment answer in the API's shape, with the many keys the client does not read.
constexpr const char* shipmentAnswer = R"({
  "object_id": "5e40ead7cffe4cc1ad45108696162e42",
  "object_owner": "desk@example.com",
  "status": "SUCCESS",
  "test": true,
  "address_to": {"name": "Ann Buyer", "street1": "12 HIGH ST APT 4", "city": "SPRINGFIELD",
                 "zip": "62704", "country": "US", "is_residential": true, "validation_results": {}},
  "rates": [
    {"object_id": "r1", "amount": "8.19", "currency": "USD", "provider": "USPS",
     "servicelevel": {"name": "Priority Mail", "token": "usps_priority", "terms": ""},
     "estimated_days": 2, "duration_terms": "1 - 3 days", "attributes": ["BESTVALUE", "CHEAPEST"],
     "amount_local": "8.19", "zone": "5"},
    {"object_id": "r2", "amount": "31.00", "currency": "USD", "provider": "FedEx",
     "servicelevel": {}, "estimated_days": null}
  ],
  "messages": [{"source": "UPS", "code": "", "text": "UPS is not available", "extra": 1}]
})";

} // namespace

TEST(WireRecordsTest, Shipment_FullAnswer_ReadsListedFieldsAndIgnoresTheRest)
{
    // The answer carries keys the records do not define, such as object_owner, zone and
    // validation_results, and parsing must not fail on them.
    const ShippoShipment shipment = ShippoShipment::parse(shipmentAnswer);

    EXPECT_EQ(shipment.objectId, "5e40ead7cffe4cc1ad45108696162e42");
    EXPECT_EQ(shipment.status, "SUCCESS");
    ASSERT_EQ(shipment.rates.size(), 2U);
    const ShippoRate& first = shipment.rates[0];
    EXPECT_EQ(first.objectId, "r1");
    EXPECT_EQ(first.amount, "8.19");
    EXPECT_EQ(first.currency, "USD");
    EXPECT_EQ(first.provider, "USPS");
    EXPECT_EQ(first.servicelevel.name, "Priority Mail");
    EXPECT_EQ(first.servicelevel.token, "usps_priority");
    EXPECT_EQ(first.estimatedDays, 2);
    EXPECT_EQ(first.durationTerms, "1 - 3 days");
    EXPECT_EQ(first.attributes, (std::vector<std::string>{"BESTVALUE", "CHEAPEST"}));

    const ShippoRate& second = shipment.rates[1];
    // An empty servicelevel object still decodes, with its name and token absent. A null
    // estimated_days counts as absent, just like the missing attributes list.
    EXPECT_FALSE(second.servicelevel.name);
    EXPECT_FALSE(second.servicelevel.token);
    EXPECT_FALSE(second.estimatedDays);
    EXPECT_FALSE(second.attributes);

    ASSERT_TRUE(shipment.addressTo);
    EXPECT_EQ(shipment.addressTo->street1, "12 HIGH ST APT 4");
    EXPECT_FALSE(shipment.addressTo->street2);
    ASSERT_TRUE(shipment.messages);
    ASSERT_EQ(shipment.messages->size(), 1U);
    EXPECT_EQ(shipment.messages->front().text, "UPS is not available");
    // An empty string stays a present, empty value and is not treated as absent.
    EXPECT_EQ(shipment.messages->front().code, "");
}

TEST(WireRecordsTest, Records_OptionalKeysMissingOrNull_DecodeAsAbsent)
{
    // rates is required but may be an empty list. status, messages and address_to are optional.
    const auto shipment = ShippoShipment::parse(R"({"object_id": "s", "rates": []})");
    EXPECT_TRUE(shipment.rates.empty());
    EXPECT_FALSE(shipment.status);
    EXPECT_FALSE(shipment.messages);
    EXPECT_FALSE(shipment.addressTo);

    const auto transaction = ShippoTransaction::parse(
        R"({"object_id": "t", "status": "SUCCESS", "tracking_number": null, "label_url": "https://x/l.zpl",
            "test": false, "rate": "r1", "metadata": "PW|A|B|C|1", "tracking_status": "UNKNOWN"})");
    EXPECT_EQ(transaction.status, "SUCCESS");
    // tracking_number is null in the input, which decodes the same as a missing key.
    EXPECT_FALSE(transaction.trackingNumber);
    EXPECT_EQ(transaction.labelUrl, "https://x/l.zpl");
    EXPECT_EQ(transaction.test, false);
    EXPECT_EQ(transaction.rate, "r1");
    EXPECT_EQ(transaction.metadata, "PW|A|B|C|1");

    const auto page = ShippoList<ShippoTransaction>::parse(R"({"next": null, "previous": null, "results": []})");
    EXPECT_FALSE(page.next);
    EXPECT_TRUE(page.results.empty());

    const auto accounts = ShippoCarrierAccountList::parse(
        R"({"results": [{"object_id": "a1", "carrier": "usps"}, {"object_id": "a2", "carrier": "fedex", "active": true}]})");
    ASSERT_EQ(accounts.results.size(), 2U);
    // A missing active flag is absent, not false.
    EXPECT_FALSE(accounts.results[0].active);
    EXPECT_EQ(accounts.results[1].active, true);

    const auto validated = ShippoValidatedAddress::parse(
        R"({"object_id": "v", "is_complete": true, "name": "not read", "street1": "1 MAIN ST", "zip": "10001",
            "validation_results": {"is_valid": false, "messages": [{"text": "Unknown street"}]}})");
    EXPECT_EQ(validated.street1, "1 MAIN ST");
    EXPECT_FALSE(validated.street2);
    ASSERT_TRUE(validated.validationResults);
    EXPECT_EQ(validated.validationResults->isValid, false);
    EXPECT_EQ(validated.validationResults->messages->at(0).text, "Unknown street");

    const auto track = ShippoTrackStatus::parse(
        R"({"tracking_number": "9400", "eta": null,
            "tracking_status": {"status": "DELIVERED", "status_details": "Left at door", "substatus": null}})");
    EXPECT_EQ(track.trackingStatus->status, "DELIVERED");
    EXPECT_EQ(track.trackingStatus->statusDetails, "Left at door");
    // status_date is missing and substatus is null, and neither stops the nested object from
    // decoding.
    EXPECT_FALSE(track.trackingStatus->statusDate);
    EXPECT_FALSE(track.eta);

    const auto manifest = ShippoManifest::parse(
        R"({"object_id": "m", "status": "SUCCESS", "documents": ["https://x/scan.pdf"], "transactions": ["t1", "t2"]})");
    EXPECT_EQ(manifest.documents, (std::vector<std::string>{"https://x/scan.pdf"}));
    EXPECT_EQ(manifest.transactions->size(), 2U);

    // An empty object decodes, so a refund requires neither object_id nor status.
    const auto refund = ShippoRefund::parse(R"({})");
    EXPECT_FALSE(refund.objectId);
    EXPECT_FALSE(refund.status);

    const auto listed = ShippoList<ShippoShipmentListed>::parse(
        R"({"results": [{"object_id": "s1", "object_created": "2024-05-01T10:00:00.123Z",
                         "address_to": {"city": "OSLO", "country": "NO"}}]})");
    EXPECT_EQ(listed.results.at(0).addressTo->city, "OSLO");
    // A listed shipment, unlike a full one, may omit rates.
    EXPECT_FALSE(listed.results.at(0).rates);
}

// One failure case. Its name serves as the generated test name and as the printed parameter.
// decode is a call expected to throw, and expected is the exact message.
struct DecodeFailure {
    const char* name;
    std::function<void()> decode;
    std::string expected;
};

// Without this overload, GoogleTest would print the parameter as raw bytes, since std::function
// has no printer. The name alone identifies a case.
void PrintTo(const DecodeFailure& failure, std::ostream* out)
{
    *out << failure.name;
}

class WireRecordsFailureTest : public testing::TestWithParam<DecodeFailure> {};

// Reaching FAIL means parse returned normally. An exception of any other type escapes the catch,
// and GoogleTest then reports the test as failed.
TEST_P(WireRecordsFailureTest, Decode_MismatchedAnswer_ThrowsDecodingErrorNamingRecordAndPath)
{
    try {
        GetParam().decode();
        FAIL() << "decoded without error";
    }
    catch (const postwick::DecodingError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().expected);
    }
}

// The path segments are joined by ' › ' and list items count from 1, so the second rate's amount
// appears as 'rates › item 2 › amount'. A missing key, a null key, a wrong type, a non-object
// answer and non-JSON text each get their own wording. A list record is named as 'ShippoList of'
// its element type. The last argument turns each case's name into its test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, WireRecordsFailureTest,
    testing::Values(
        DecodeFailure{"ShipmentWithoutRates", [] { (void)ShippoShipment::parse(R"({"object_id": "s"})"); },
                      "Cannot read ShippoShipment: \"rates\" is missing."},
        DecodeFailure{"RateAmountAsNumber",
                      [] {
                          (void)ShippoShipment::parse(R"({"object_id": "s", "rates": [
                              {"object_id": "r1", "amount": "1.00", "currency": "USD", "provider": "USPS", "servicelevel": {}},
                              {"object_id": "r2", "amount": 8.19, "currency": "USD", "provider": "USPS", "servicelevel": {}}]})");
                      },
                      "Cannot read ShippoShipment: \"rates › item 2 › amount\" should be text, not a number."},
        DecodeFailure{
            "RateWithoutServiceLevel",
            [] {
                (void)ShippoShipment::parse(
                    R"({"object_id": "s", "rates": [{"object_id": "r", "amount": "1", "currency": "USD", "provider": "USPS"}]})");
            },
            "Cannot read ShippoShipment: \"rates › item 1 › servicelevel\" is missing."},
        DecodeFailure{
            "EstimatedDaysAsText",
            [] {
                (void)ShippoShipment::parse(R"({"object_id": "s", "rates": [{"object_id": "r", "amount": "1",
                              "currency": "USD", "provider": "USPS", "servicelevel": {}, "estimated_days": "2"}]})");
            },
            "Cannot read ShippoShipment: \"rates › item 1 › estimated_days\" should be a whole number, not text."},
        DecodeFailure{"TransactionStatusNull",
                      [] { (void)ShippoTransaction::parse(R"({"object_id": "t", "status": null})"); },
                      "Cannot read ShippoTransaction: \"status\" is null, but a value is required."},
        DecodeFailure{
            "TransactionTestAsText",
            [] { (void)ShippoTransaction::parse(R"({"object_id": "t", "status": "SUCCESS", "test": "true"})"); },
            "Cannot read ShippoTransaction: \"test\" should be true or false, not text."},
        DecodeFailure{"PageWithoutResults", [] { (void)ShippoList<ShippoTransaction>::parse(R"({"next": null})"); },
                      "Cannot read ShippoList of ShippoTransaction: \"results\" is missing."},
        DecodeFailure{"PageElementWithoutStatus",
                      [] { (void)ShippoList<ShippoTransaction>::parse(R"({"results": [{"object_id": "t"}]})"); },
                      "Cannot read ShippoList of ShippoTransaction: \"results › item 1 › status\" is missing."},
        DecodeFailure{"CarrierAccountWithoutCarrier",
                      [] { (void)ShippoCarrierAccountList::parse(R"({"results": [{"object_id": "a"}]})"); },
                      "Cannot read ShippoCarrierAccountList: \"results › item 1 › carrier\" is missing."},
        DecodeFailure{"ManifestWithoutObjectId", [] { (void)ShippoManifest::parse(R"({"status": "SUCCESS"})"); },
                      "Cannot read ShippoManifest: \"object_id\" is missing."},
        DecodeFailure{"ListedShipmentWithoutObjectId",
                      [] { (void)ShippoList<ShippoShipmentListed>::parse(R"({"results": [{"rates": []}]})"); },
                      "Cannot read ShippoList of ShippoShipmentListed: \"results › item 1 › object_id\" is missing."},
        DecodeFailure{"ManifestDocumentsNotAList",
                      [] { (void)ShippoManifest::parse(R"({"object_id": "m", "documents": "https://x"})"); },
                      "Cannot read ShippoManifest: \"documents\" should be a list, not text."},
        DecodeFailure{"NestedObjectAsText",
                      [] { (void)ShippoTrackStatus::parse(R"({"tracking_status": "DELIVERED"})"); },
                      "Cannot read ShippoTrackStatus: \"tracking_status\" should be an object, not text."},
        DecodeFailure{"AnswerIsAList", [] { (void)ShippoRefund::parse("[]"); },
                      "Cannot read ShippoRefund: the data should be an object, not a list."},
        DecodeFailure{"AnswerIsNotJson", [] { (void)ShippoRefund::parse("<html>Bad Gateway</html>"); },
                      "Cannot read ShippoRefund: the data is not valid JSON."}),
    [](const testing::TestParamInfo<DecodeFailure>& param) { return std::string(param.param.name); });
