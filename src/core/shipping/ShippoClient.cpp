#include "core/shipping/ShippoClient.h"

#include <future>

#include <nlohmann/json.hpp>

#include "core/platform/CancellationToken.h"
#include "core/platform/HttpTransport.h"
#include "core/platform/Sleeper.h"
#include "core/platform/UrlRules.h"
#include "core/shipping/PurchaseIncomplete.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoCarrierAccountList.h"
#include "core/shipping/ShippoError.h"
#include "core/shipping/ShippoKeys.h"
#include "core/shipping/ShippoList.h"
#include "core/shipping/ShippoRatesRequest.h"
#include "core/shipping/ShippoRequestBodies.h"
#include "core/shipping/ShippoShipmentListed.h"
#include "core/text/Characters.h"
#include "core/text/Dates.h"

namespace postwick::shipping {

namespace {

constexpr std::chrono::milliseconds requestTimeout{60'000};
constexpr std::size_t metadataCharacters = 100;
constexpr int fieldErrorLines = 4;
// The shipments that offered a day's rates may be up to two days older than its labels.
constexpr std::chrono::seconds shipmentLead{172'800};

ApiUrl parseRoot(std::string_view apiRoot)
{
    auto url = ApiUrl::parse(apiRoot);
    if (!url) {
        throw ShippoError::api("Bad API root: " + std::string(apiRoot));
    }
    return *url;
}

bool isPending(std::string_view status)
{
    return status == "QUEUED" || status == "WAITING";
}

std::string encode(const nlohmann::json& body)
{
    try {
        return body.dump();
    }
    catch (const nlohmann::json::exception& e) {
        throw Error(std::string("The request could not be encoded: ") + e.what());
    }
}

void flatten(const nlohmann::json& value, const std::string& path, std::vector<std::string>& lines)
{
    if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        lines.push_back(path.empty() ? text : path + ": " + text);
    }
    else if (value.is_array()) {
        for (const auto& element : value) {
            flatten(element, path, lines);
        }
    }
    else if (value.is_object()) {
        // nlohmann's objects iterate in ascending key order.
        for (const auto& [key, element] : value.items()) {
            flatten(element, path.empty() ? key : path + " " + key, lines);
        }
    }
}

std::string purchaseFailure(const ShippoTransaction& transaction)
{
    if (!transaction.messages) {
        return "Label purchase failed.";
    }
    std::string joined;
    for (const auto& message : *transaction.messages) {
        if (message.text) {
            joined += (joined.empty() ? "" : " • ") + *message.text;
        }
    }
    return joined;
}

// Carries the manifest's id, so that a later attempt can read that SCAN form rather than
// request a second one for the same labels.
ShippoError stillGenerating(const std::string& status, const std::string& manifestId)
{
    return ShippoError::api("Shippo is still generating the SCAN form (status: " + status + "). Try again in a minute.",
                            manifestId);
}

} // namespace

ShippoClient::ShippoClient(const platform::DeploymentConfig& config, platform::HttpTransport& transport,
                           ShippoKeys& keys, platform::Sleeper& sleeper)
    : m_base(parseRoot(config.apiRoot))
    , m_storeNames(config.storeNameConversions)
    , m_transport(transport)
    , m_keys(keys)
    , m_sleeper(sleeper)
{
}

std::string ShippoClient::request(const std::string& path, const char* method, const nlohmann::json* body,
                                  const platform::CancellationToken* cancel) const
{
    const auto token = m_keys.activeToken();
    if (!token || token->empty()) {
        throw ShippoError::noToken();
    }
    // The token goes to the API's own origin only, whatever a paging link says.
    const auto url = m_base.resolve(path);
    if (!url || !url->sameOrigin(m_base)) {
        throw ShippoError::api("Bad API path: " + path);
    }
    platform::HttpRequest http;
    http.method = method;
    http.url = url->text();
    http.headers = {{"Authorization", "ShippoToken " + *token}, {"Content-Type", "application/json"}};
    if (body != nullptr) {
        http.body = encode(*body);
    }
    http.timeout = requestTimeout;
    if (cancel != nullptr) {
        cancel->throwIfCancelled();
    }
    platform::HttpResponse response = m_transport.send(http, cancel);

    const auto status = static_cast<int>(response.status);
    if (status >= 200 && status <= 299) {
        return std::move(response.body);
    }
    if (status >= 400 && status <= 499) {
        throw ShippoError::validation(
            prettyFieldErrors(response.body).value_or("Shippo rejected the request (" + std::to_string(status) + ")."));
    }
    throw ShippoError::http(status, text::isValidUtf8(response.body) ? std::move(response.body) : std::string{});
}

std::string ShippoClient::get(const std::string& path, const platform::CancellationToken* cancel) const
{
    return request(path, "GET", nullptr, cancel);
}

std::string ShippoClient::post(const std::string& path, const nlohmann::json& body,
                               const platform::CancellationToken* cancel) const
{
    return request(path, "POST", &body, cancel);
}

std::string ShippoClient::safePath(std::string_view prefix, std::initializer_list<std::string_view> segments)
{
    std::string path(prefix);
    bool safe = true;
    bool first = true;
    for (const auto segment : segments) {
        path += (first ? "" : "/") + std::string(segment);
        safe = safe && ApiUrl::isSafeSegment(segment);
        first = false;
    }
    if (!safe) {
        throw ShippoError::api("Bad API path: " + path);
    }
    return path;
}

std::optional<std::string> ShippoClient::prettyFieldErrors(std::string_view body)
{
    const auto parsed = nlohmann::json::parse(body, nullptr, false);
    if (parsed.is_discarded() || !(parsed.is_object() || parsed.is_array())) {
        return std::nullopt;
    }
    std::vector<std::string> lines;
    flatten(parsed, {}, lines);
    if (lines.empty()) {
        return std::nullopt;
    }
    std::string joined;
    for (int i = 0; i < fieldErrorLines && i < static_cast<int>(lines.size()); ++i) {
        joined += (i == 0 ? "" : "\n") + lines[static_cast<std::size_t>(i)];
    }
    return joined;
}

std::string ShippoClient::downloadLabel(const std::string& url, const platform::CancellationToken* cancel) const
{
    if (!ApiUrl::parse(url) || !platform::isPermittedUrl(url)) {
        throw ShippoError::api("Bad label URL");
    }
    platform::HttpRequest http;
    http.url = url;
    http.timeout = requestTimeout;
    if (cancel != nullptr) {
        cancel->throwIfCancelled();
    }
    platform::HttpResponse response = m_transport.send(http, cancel);
    if (response.status < 200 || response.status > 299) {
        throw ShippoError::http(static_cast<int>(response.status), "label download");
    }
    return std::move(response.body);
}

ShippoValidatedAddress ShippoClient::validateAddress(const ShippoAddress& address,
                                                     const platform::CancellationToken* cancel) const
{
    nlohmann::json body = ShippoRequestBodies::addressDict(address);
    body["validate"] = true;
    return ShippoValidatedAddress::parse(post("addresses/", body, cancel));
}

ShippoShipment ShippoClient::rates(const ShippoRatesRequest& request, const platform::CancellationToken* cancel) const
{
    return ShippoShipment::parse(post("shipments/", ShippoRequestBodies::ratesBody(request, m_storeNames), cancel));
}

ShippoTransaction ShippoClient::purchase(const std::string& rateId, const std::string& labelFileType,
                                         const std::optional<std::string>& metadata,
                                         const platform::CancellationToken* cancel) const
{
    nlohmann::json body = {{"rate", rateId}, {"label_file_type", labelFileType}, {"async", false}};
    if (metadata && !metadata->empty()) {
        body["metadata"] = text::characterPrefix(*metadata, metadataCharacters);
    }
    ShippoTransaction latest = ShippoTransaction::parse(post("transactions/", body, cancel));
    // From here on the label may be paid for: a failure to follow it must not lose it.
    try {
        for (int reads = 0; isPending(latest.status) && reads < maxPolls; ++reads) {
            m_sleeper.sleep(pollPause, cancel);
            latest = ShippoTransaction::parse(get(safePath("transactions/", {latest.objectId}), cancel));
        }
    }
    catch (...) {
        throw PurchaseIncomplete(latest.objectId, latest.status, std::current_exception());
    }
    if (latest.status == "ERROR") {
        throw ShippoError::api(purchaseFailure(latest));
    }
    return latest;
}

ShippoTransaction ShippoClient::transaction(const std::string& id, const platform::CancellationToken* cancel) const
{
    return ShippoTransaction::parse(get(safePath("transactions/", {id}), cancel));
}

ShippoRefund ShippoClient::refund(const std::string& transactionId, const platform::CancellationToken* cancel) const
{
    const nlohmann::json body = {{"transaction", transactionId}, {"async", false}};
    return ShippoRefund::parse(post("refunds/", body, cancel));
}

ShippoTrackStatus ShippoClient::track(const std::string& carrier, const std::string& trackingNumber,
                                      const platform::CancellationToken* cancel) const
{
    return ShippoTrackStatus::parse(get(safePath("tracks/", {carrier, trackingNumber}), cancel));
}

std::vector<ShippoCarrierAccount> ShippoClient::carrierAccounts(const platform::CancellationToken* cancel) const
{
    return ShippoCarrierAccountList::parse(get("carrier_accounts?results=100", cancel)).results;
}

ShippoManifest ShippoClient::createManifest(const std::string& carrierAccount, const ShippoAddress& from,
                                            TimePoint date, const platform::CancellationToken* cancel) const
{
    const nlohmann::json body = {
        {"carrier_account", carrierAccount},
        {"shipment_date", text::formatIso8601(date)},
        {"address_from", ShippoRequestBodies::addressDict(from)},
        {"async", false},
    };
    ShippoManifest manifest = ShippoManifest::parse(post("manifests/", body, cancel));
    for (int reads = 0;; ++reads) {
        if (!manifest.status) {
            throw stillGenerating("unknown", manifest.objectId);
        }
        const std::string& status = *manifest.status;
        if (isPending(status) && reads < maxPolls) {
            m_sleeper.sleep(pollPause, cancel);
            manifest = this->manifest(manifest.objectId, cancel);
            continue;
        }
        if (status == "ERROR") {
            throw ShippoError::api("Shippo couldn't create the SCAN form — usually this means today's labels were "
                                   "already manifested, or the carrier doesn't allow it for these labels.");
        }
        if (status == "SUCCESS") {
            return manifest;
        }
        throw stillGenerating(status, manifest.objectId);
    }
}

ShippoManifest ShippoClient::manifest(const std::string& id, const platform::CancellationToken* cancel) const
{
    return ShippoManifest::parse(get(safePath("manifests/", {id}), cancel));
}

template <class Item>
ShippoClient::Paged<Item> ShippoClient::pagedList(const std::string& firstPath, TimePoint cutoff,
                                                  const platform::CancellationToken* cancel) const
{
    Paged<Item> result;
    std::string path = firstPath;
    for (int requests = 1;; ++requests) {
        auto page = ShippoList<Item>::parse(get(path, cancel));
        if (page.results.empty()) {
            break;
        }
        // Pages run from newer to older: stop once one reaches back before the cutoff.
        std::optional<TimePoint> earliest;
        for (const auto& item : page.results) {
            if (const auto created = item.objectCreated ? text::parseIso8601(*item.objectCreated) : std::nullopt;
                created && (!earliest || *created < *earliest)) {
                earliest = created;
            }
        }
        std::move(page.results.begin(), page.results.end(), std::back_inserter(result.items));
        if ((earliest && *earliest < cutoff) || !page.next) {
            break;
        }
        if (requests == maxPages) {
            result.truncated = true;
            break;
        }
        path = *page.next;
    }
    return result;
}

MasterLog ShippoClient::masterLog(TimePoint from, TimePoint to, const platform::CancellationToken* cancel) const
{
    // Cut at the start of the first day, not at `from` itself, so none of that day's labels is missed.
    const TimePoint cutoff = text::startOfLocalDay(from);
    platform::CancellationToken shipmentsCancel;
    auto shipments = std::async(std::launch::async, [this, cutoff, &shipmentsCancel] {
        return pagedList<ShippoShipmentListed>("shipments?results=100", cutoff - shipmentLead, &shipmentsCancel);
    });
    Paged<ShippoTransaction> transactions;
    try {
        transactions = pagedList<ShippoTransaction>("transactions?results=100", cutoff, cancel);
    }
    catch (...) {
        shipmentsCancel.cancel();
        shipments.wait();
        throw;
    }
    while (shipments.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        if (cancel != nullptr && cancel->isCancelled()) {
            shipmentsCancel.cancel();
        }
    }
    const auto listed = shipments.get();
    return MasterLog{
        .entries = MasterLog::entriesFor(transactions.items, listed.items, from, to),
        .truncated = transactions.truncated || listed.truncated,
    };
}

} // namespace postwick::shipping
