#include "core/shipping/ShippoClient.h"

#include <algorithm>
#include <charconv>
#include <future>

#include <nlohmann/json.hpp>

#include "core/platform/CancellationToken.h"
#include "core/platform/Clock.h"
#include "core/platform/HttpTransport.h"
#include "core/platform/Sleeper.h"
#include "core/platform/UrlRules.h"
#include "core/shipping/CarrierWords.h"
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
constexpr int rateLimitedStatus = 429;
constexpr int maxDocumentRedirects = 5;
// Waits on a 429 answer: until the carrier's reset time, else 2 s, 4 s, 8 s; never longer than a minute.
constexpr int maxRateLimitRetries = 3;
constexpr std::chrono::seconds rateLimitFirstWait{2};
constexpr std::chrono::seconds rateLimitShortestWait{1};
constexpr std::chrono::seconds rateLimitLongestWait{60};
constexpr std::size_t fieldErrorLines = 4;
constexpr std::size_t fieldErrorLineCharacters = 300;
// A field's path leaves the rest of its line to the carrier's words.
constexpr std::size_t fieldErrorPathCharacters = 100;
constexpr std::size_t fieldErrorDepth = 64;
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

// The status recorded for a transaction whose answer gave none that could be read.
const char* const unknownStatus = "UNKNOWN";

// A text field of an answer that did not decode as a whole; nothing when it is not there as text.
std::optional<std::string> leniently(std::string_view answer, const char* key)
{
    const auto parsed = nlohmann::json::parse(answer, nullptr, false);
    if (!parsed.is_object()) {
        return std::nullopt;
    }
    const auto found = parsed.find(key);
    if (found == parsed.end() || !found->is_string()) {
        return std::nullopt;
    }
    return found->get<std::string>();
}

bool isRedirect(int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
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

// "path key", the key read as the carrier's words are, and the whole cut short so that a hostile
// body can neither grow paths without bound nor crowd the words off their line. A key without
// words names no field: the path stays as it was.
std::string extendPath(const std::string& path, const std::string& key)
{
    if (!CarrierWords::hasWords(key)) {
        return path;
    }
    std::string shown = CarrierWords::shown(key, fieldErrorPathCharacters);
    return path.empty() ? shown : text::characterPrefix(path + " " + shown, fieldErrorPathCharacters);
}

// The text leaves of an error body as "path: text" lines, objects in ascending key order
// (nlohmann's order), at most fieldErrorLines of them. Walks with a stack of its own and
// ignores what lies deeper than fieldErrorDepth, so a hostile body costs neither stack nor time.
std::vector<std::string> fieldErrorLinesOf(const nlohmann::json& root)
{
    struct Level {
        nlohmann::json::const_iterator next;
        nlohmann::json::const_iterator end;
        std::string path;
        bool object;
    };
    std::vector<std::string> lines;
    std::vector<Level> stack;
    const auto enter = [&](const nlohmann::json& value, std::string path) {
        if (value.is_string()) {
            // A message without words says nothing of its field: the caller's own words do better.
            const auto& text = value.get_ref<const std::string&>();
            if (CarrierWords::hasWords(text)) {
                const std::string words = CarrierWords::shown(text, fieldErrorLineCharacters);
                lines.push_back(
                    text::characterPrefix(path.empty() ? words : path + ": " + words, fieldErrorLineCharacters));
            }
        }
        else if ((value.is_array() || value.is_object()) && stack.size() < fieldErrorDepth) {
            stack.push_back({value.cbegin(), value.cend(), std::move(path), value.is_object()});
        }
    };
    enter(root, {});
    while (!stack.empty() && lines.size() < fieldErrorLines) {
        Level& level = stack.back();
        if (level.next == level.end) {
            stack.pop_back();
            continue;
        }
        const auto element = level.next++;
        if (!element->is_string() && !element->is_structured()) {
            continue;
        }
        // enter() may grow the stack: take what it needs from the level first.
        std::string path = level.object ? extendPath(level.path, element.key()) : level.path;
        enter(*element, std::move(path));
    }
    return lines;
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
                           ShippoKeys& keys, platform::Sleeper& sleeper, const platform::Clock& clock)
    : m_base(parseRoot(config.apiRoot))
    , m_storeNames(config.storeNameConversions)
    , m_transport(transport)
    , m_keys(keys)
    , m_sleeper(sleeper)
    , m_clock(clock)
{
}

platform::HttpResponse ShippoClient::send(const std::string& path, const char* method, const nlohmann::json* body,
                                          const platform::CancellationToken* cancel, const std::string* given) const
{
    const auto token = given != nullptr ? std::optional<std::string>(*given) : m_keys.activeToken();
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
    return m_transport.send(http, cancel);
}

std::string ShippoClient::request(const std::string& path, const char* method, const nlohmann::json* body,
                                  const platform::CancellationToken* cancel, const std::string* token) const
{
    // Only a GET is repeated when the carrier limits requests: a repeated POST could buy twice.
    const bool idempotent = std::string_view(method) == "GET";
    for (int retries = 0;; ++retries) {
        platform::HttpResponse response = send(path, method, body, cancel, token);
        const auto status = static_cast<int>(response.status);
        if (status >= 200 && status <= 299) {
            return std::move(response.body);
        }
        if (status == rateLimitedStatus) {
            const auto wait = rateLimitWait(response, retries);
            if (!idempotent || retries == maxRateLimitRetries) {
                throw ShippoError::rateLimited(std::chrono::ceil<std::chrono::seconds>(wait),
                                               text::isValidUtf8(response.body) ? std::move(response.body)
                                                                                : std::string{});
            }
            m_sleeper.sleep(wait, cancel);
            continue;
        }
        if (status >= 400 && status <= 499) {
            throw ShippoError::validation(
                prettyFieldErrors(response.body)
                    .value_or("Shippo rejected the request (" + std::to_string(status) + ")."),
                status);
        }
        throw ShippoError::http(status, text::isValidUtf8(response.body) ? std::move(response.body) : std::string{});
    }
}

std::chrono::milliseconds ShippoClient::rateLimitWait(const platform::HttpResponse& response, int retries) const
{
    using std::chrono::milliseconds;
    const std::string reset = response.header("X-RateLimit-Reset");
    long long resetSeconds = 0;
    const auto [end, error] = std::from_chars(reset.data(), reset.data() + reset.size(), resetSeconds);
    milliseconds wait = rateLimitFirstWait * (1 << retries);
    if (error == std::errc{} && end != reset.data()) {
        // Unix seconds. A reset already past (the clocks disagree) still waits a moment; one far
        // off, or garbled, waits the longest pause, reckoned without overflow.
        const milliseconds now = std::chrono::floor<milliseconds>(m_clock.now().time_since_epoch());
        const long long nowSeconds = std::chrono::floor<std::chrono::seconds>(now).count();
        if (resetSeconds < nowSeconds) {
            wait = rateLimitShortestWait;
        }
        else if (resetSeconds - nowSeconds > rateLimitLongestWait.count()) {
            wait = rateLimitLongestWait;
        }
        else {
            wait =
                std::max(milliseconds(std::chrono::seconds(resetSeconds)) - now, milliseconds(rateLimitShortestWait));
        }
    }
    return std::min(wait, milliseconds(rateLimitLongestWait));
}

std::string ShippoClient::get(const std::string& path, const platform::CancellationToken* cancel,
                              const std::string* token) const
{
    return request(path, "GET", nullptr, cancel, token);
}

std::string ShippoClient::post(const std::string& path, const nlohmann::json& body,
                               const platform::CancellationToken* cancel, const std::string* token) const
{
    return request(path, "POST", &body, cancel, token);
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
    const auto lines = fieldErrorLinesOf(parsed);
    if (lines.empty()) {
        return std::nullopt;
    }
    std::string joined = lines.front();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        joined += "\n" + lines[i];
    }
    return joined;
}

std::string ShippoClient::downloadLabel(const std::string& url, const platform::CancellationToken* cancel) const
{
    auto current = ApiUrl::parse(url);
    if (!current || !platform::isPermittedUrl(url)) {
        throw ShippoError::api("Bad label URL");
    }
    for (int redirects = 0;; ++redirects) {
        // No header at all: document URLs carry their own signature, and the token stays home.
        platform::HttpRequest http;
        http.url = current->text();
        http.timeout = requestTimeout;
        if (cancel != nullptr) {
            cancel->throwIfCancelled();
        }
        platform::HttpResponse response = m_transport.send(http, cancel);
        const auto status = static_cast<int>(response.status);
        if (status >= 200 && status <= 299) {
            return std::move(response.body);
        }
        const std::string location = response.header("Location");
        if (!isRedirect(status) || location.empty() || redirects == maxDocumentRedirects) {
            throw ShippoError::http(status, "label download");
        }
        auto next = current->resolve(location);
        // https only; plain http only from loopback to loopback, never down from https.
        const bool permitted =
            next && (next->scheme() == "https" || (next->scheme() == "http" && current->scheme() == "http" &&
                                                   platform::isLoopbackHost(next->host())));
        if (!permitted) {
            throw ShippoError::api("Bad label URL");
        }
        current = std::move(next);
    }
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
                                         const platform::CancellationToken* cancel, const std::string* token) const
{
    nlohmann::json body = {{"rate", rateId}, {"label_file_type", labelFileType}, {"async", false}};
    if (metadata && !metadata->empty()) {
        body["metadata"] = text::characterPrefix(*metadata, metadataCharacters);
    }
    const std::string answer = post("transactions/", body, cancel, token);
    ShippoTransaction latest;
    try {
        latest = ShippoTransaction::parse(answer);
    }
    catch (const DecodingError&) {
        // The label may be paid for even though the answer is odd: keep its id when it names one.
        const auto id = leniently(answer, "object_id");
        if (!id || id->empty()) {
            throw;
        }
        throw PurchaseIncomplete(*id, leniently(answer, "status").value_or(unknownStatus), std::current_exception());
    }
    // From here on the label may be paid for: a failure to follow it must not lose it.
    const std::string bought = latest.objectId;
    try {
        for (int reads = 0; isPending(latest.status) && reads < maxPolls; ++reads) {
            m_sleeper.sleep(pollPause, cancel);
            const std::string reread = get(safePath("transactions/", {bought}), cancel, token);
            try {
                latest = ShippoTransaction::parse(reread);
            }
            catch (const DecodingError&) {
                latest.status = leniently(reread, "status").value_or(unknownStatus);
                throw;
            }
            if (latest.objectId != bought) {
                throw DecodingError("Shippo answered a status read of transaction " + bought +
                                    " with another transaction.");
            }
        }
    }
    catch (...) {
        throw PurchaseIncomplete(bought, latest.status, std::current_exception());
    }
    if (latest.status == "ERROR") {
        throw ShippoError::api(latest.failureText());
    }
    return latest;
}

ShippoTransaction ShippoClient::transaction(const std::string& id, const platform::CancellationToken* cancel) const
{
    return ShippoTransaction::parse(get(safePath("transactions/", {id}), cancel));
}

ShippoClient::RateTransactions ShippoClient::transactionsOfRate(const std::string& rateId, const std::string& token,
                                                                const platform::CancellationToken* cancel) const
{
    // The id goes into a query: only the carrier's own id characters, so it cannot add a parameter.
    const bool plain = !rateId.empty() && std::all_of(rateId.begin(), rateId.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '-';
    });
    if (!plain) {
        throw ShippoError::api("Bad API path: transactions?rate=" + rateId);
    }
    // No date stops the paging: every page of the rate's (few) transactions is read.
    Paged<ShippoTransaction> listed =
        pagedList<ShippoTransaction>("transactions?results=100&rate=" + rateId, TimePoint::min(), cancel, &token);
    // An empty page that still links on may hide older pages: this list is not known whole.
    return {std::move(listed.items), listed.truncated || listed.endedEmpty};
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
                                                  const platform::CancellationToken* cancel,
                                                  const std::string* token) const
{
    Paged<Item> result;
    std::string path = firstPath;
    for (int requests = 1;; ++requests) {
        auto page = ShippoList<Item>::parse(get(path, cancel, token));
        if (page.results.empty()) {
            result.endedEmpty = page.next.has_value();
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
    return MasterLog::of(transactions.items, transactions.truncated, listed.items, listed.truncated, from, to);
}

} // namespace postwick::shipping
