#pragma once

#include <chrono>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/platform/DeploymentConfig.h"
#include "core/shipping/ApiUrl.h"
#include "core/shipping/MasterLog.h"
#include "core/shipping/ShippoCarrierAccount.h"
#include "core/shipping/ShippoManifest.h"
#include "core/shipping/ShippoRefund.h"
#include "core/shipping/ShippoShipment.h"
#include "core/shipping/ShippoTrackStatus.h"
#include "core/shipping/ShippoTransaction.h"
#include "core/shipping/ShippoValidatedAddress.h"

namespace postwick::platform {
class CancellationToken;
class Clock;
class HttpTransport;
struct HttpResponse;
class Sleeper;
} // namespace postwick::platform

namespace postwick::shipping {

class ShippoKeys;
struct ShippoAddress;
struct ShippoRatesRequest;

// The one way to the carrier's REST API. Synchronous and safe to call from several threads
// at once: it keeps no state of its own beyond the API root, and reads the active key for
// every request. Errors: ShippoError for the API's answers and the client's own checks,
// TransportError unchanged from the transport, DecodingError for answers that do not decode,
// CancelledError when the token is cancelled. A GET the carrier answers 429 (it limits list
// requests on test keys) is sent again after a pause, at most three times; a POST never is.
class ShippoClient final {
public:
    using TimePoint = std::chrono::system_clock::time_point;

    // Pauses between status polls.
    static constexpr std::chrono::milliseconds pollPause{1500};
    // Status re-reads after a purchase or a manifest request.
    static constexpr int maxPolls = 10;
    // Requests one paged list load may send.
    static constexpr int maxPages = 40;

    // Takes the API root (https, or http for loopback; ends with "/") and the store names that
    // shorten recipients' companies from the configuration. Throws ShippoError (api) when the
    // root is not an absolute URL. The clock reads the carrier's rate-limit reset times.
    ShippoClient(const platform::DeploymentConfig& config, platform::HttpTransport& transport, ShippoKeys& keys,
                 platform::Sleeper& sleeper, const platform::Clock& clock);

    [[nodiscard]] ShippoValidatedAddress validateAddress(const ShippoAddress& address,
                                                         const platform::CancellationToken* cancel = nullptr) const;
    [[nodiscard]] ShippoShipment rates(const ShippoRatesRequest& request,
                                       const platform::CancellationToken* cancel = nullptr) const;

    // Buys the rate's label and follows a queued transaction for up to maxPolls re-reads;
    // a transaction still in progress after that is returned as it stands. ERROR throws
    // ShippoError (api). Once the transaction exists, a failure to follow it throws
    // PurchaseIncomplete rather than losing the paid label: so does an answer to the purchase
    // that does not decode but names a transaction id, and a re-read that does not decode or
    // names another transaction.
    // With a token given, every request of it goes with that token rather than the active key's.
    [[nodiscard]] ShippoTransaction purchase(const std::string& rateId, const std::string& labelFileType,
                                             const std::optional<std::string>& metadata,
                                             const platform::CancellationToken* cancel = nullptr,
                                             const std::string* token = nullptr) const;
    // One read of a transaction (the refund-status synchronisation).
    [[nodiscard]] ShippoTransaction transaction(const std::string& id,
                                                const platform::CancellationToken* cancel = nullptr) const;
    // The transactions of a rate as listed, and whether the list was cut: at maxPages, or at an
    // empty page that still links on.
    struct RateTransactions {
        std::vector<ShippoTransaction> items;
        bool truncated = false;
    };
    // Every transaction of the rate, as the carrier lists them (newest first), read with the
    // given token rather than the active key's: a label is looked up under the key it was
    // bought with. Pages are followed as the master log's are. Throws ShippoError (api) for a
    // rate id that is not a plain id.
    [[nodiscard]] RateTransactions transactionsOfRate(const std::string& rateId, const std::string& token,
                                                      const platform::CancellationToken* cancel = nullptr) const;
    [[nodiscard]] ShippoRefund refund(const std::string& transactionId,
                                      const platform::CancellationToken* cancel = nullptr) const;
    [[nodiscard]] ShippoTrackStatus track(const std::string& carrier, const std::string& trackingNumber,
                                          const platform::CancellationToken* cancel = nullptr) const;

    // The first page (up to 100) of the account's carrier accounts.
    [[nodiscard]] std::vector<ShippoCarrierAccount>
    carrierAccounts(const platform::CancellationToken* cancel = nullptr) const;
    // Requests the SCAN form and polls until it is finished; throws ShippoError (api) when it
    // fails, ManifestStillGenerating when it is still being made after maxPolls re-reads.
    [[nodiscard]] ShippoManifest createManifest(const std::string& carrierAccount, const ShippoAddress& from,
                                                TimePoint date,
                                                const platform::CancellationToken* cancel = nullptr) const;
    // One read of a SCAN form.
    [[nodiscard]] ShippoManifest manifest(const std::string& id,
                                          const platform::CancellationToken* cancel = nullptr) const;

    // The labels created in the local days from `from`'s to `to`'s, loading the transaction and
    // shipment lists side by side.
    [[nodiscard]] MasterLog masterLog(TimePoint from, TimePoint to,
                                      const platform::CancellationToken* cancel = nullptr) const;

    // A label or document, without the token; https only (http only for loopback hosts).
    // Follows up to 5 redirects, each https only (plain http only from a loopback URL to another).
    [[nodiscard]] std::string downloadLabel(const std::string& url,
                                            const platform::CancellationToken* cancel = nullptr) const;

    // The field errors of a rejected request as at most four lines ("path key: message"),
    // keys sorted; nothing when the body holds no text.
    [[nodiscard]] static std::optional<std::string> prettyFieldErrors(std::string_view body);

private:
    template <class Item>
    struct Paged {
        std::vector<Item> items;
        // Stopped at maxPages.
        bool truncated = false;
        // Stopped at an empty page that still carried a link to the next.
        bool endedEmpty = false;
    };

    // One exchange with the API, the token attached (the active key's unless one is given);
    // path is relative to the API root or an absolute URL on the API's own origin.
    [[nodiscard]] platform::HttpResponse send(const std::string& path, const char* method, const nlohmann::json* body,
                                              const platform::CancellationToken* cancel,
                                              const std::string* token = nullptr) const;
    // The response body of a 2xx answer; a GET answered 429 is repeated after rateLimitWait.
    [[nodiscard]] std::string request(const std::string& path, const char* method, const nlohmann::json* body,
                                      const platform::CancellationToken* cancel,
                                      const std::string* token = nullptr) const;
    // The pause before repeating a request answered 429 for the retries-th time.
    [[nodiscard]] std::chrono::milliseconds rateLimitWait(const platform::HttpResponse& response, int retries) const;
    [[nodiscard]] std::string get(const std::string& path, const platform::CancellationToken* cancel,
                                  const std::string* token = nullptr) const;
    [[nodiscard]] std::string post(const std::string& path, const nlohmann::json& body,
                                   const platform::CancellationToken* cancel, const std::string* token = nullptr) const;
    // "prefix" + the segments, each checked as a path segment from outside.
    [[nodiscard]] static std::string safePath(std::string_view prefix,
                                              std::initializer_list<std::string_view> segments);

    template <class Item>
    [[nodiscard]] Paged<Item> pagedList(const std::string& firstPath, TimePoint cutoff,
                                        const platform::CancellationToken* cancel,
                                        const std::string* token = nullptr) const;

    ApiUrl m_base;
    std::vector<platform::StoreNameConversion> m_storeNames;
    platform::HttpTransport& m_transport;
    ShippoKeys& m_keys;
    platform::Sleeper& m_sleeper;
    const platform::Clock& m_clock;
};

} // namespace postwick::shipping
