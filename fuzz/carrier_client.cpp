// The carrier client driven by a run of answers: a purchase followed through its status
// re-reads, the master log's paged lists and their links, a SCAN form, and the rest. The
// first byte picks the operation; the answers follow, separated by "\n===\n", each a status
// byte and a body. Errors of the client's own kinds are ordinary outcomes; any other
// exception, a crash or a hang is a finding.
#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/Error.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/HttpTransport.h"
#include "core/platform/MemorySecretStore.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/TransportError.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoAddress.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoKeys.h"
#include "core/shipping/ShippoRatesRequest.h"

namespace platform = postwick::platform;
namespace shipping = postwick::shipping;

namespace {

constexpr std::string_view separator = "\n===\n";
constexpr long statuses[] = {200, 201, 400, 404, 422, 429, 500, 503};

// Answers in order; the master log's two lists, loaded side by side, each take every
// other answer so that a run does not depend on which thread asks first.
class ScriptedTransport final : public platform::HttpTransport {
public:
    explicit ScriptedTransport(std::string_view script)
    {
        for (std::size_t start = 0; start <= script.size();) {
            const std::size_t end = std::min(script.find(separator, start), script.size());
            const std::string_view answer = script.substr(start, end - start);
            platform::HttpResponse response;
            response.status = answer.empty() ? 200 : statuses[static_cast<unsigned char>(answer[0]) % 8];
            response.body = answer.empty() ? std::string() : std::string(answer.substr(1));
            m_answers.push_back(std::move(response));
            start = end + separator.size();
        }
    }

    platform::HttpResponse send(const platform::HttpRequest& request, const platform::CancellationToken*) override
    {
        const std::lock_guard lock(m_mutex);
        std::size_t& next = request.url.find("/shipments") != std::string::npos ? m_nextOdd : m_nextEven;
        if (next >= m_answers.size()) {
            throw platform::TransportError("no answer left");
        }
        platform::HttpResponse response = m_answers[next];
        next += 2;
        return response;
    }

private:
    std::vector<platform::HttpResponse> m_answers;
    std::mutex m_mutex;
    std::size_t m_nextEven = 0;
    std::size_t m_nextOdd = 1;
};

shipping::ShippoAddress address()
{
    shipping::ShippoAddress a;
    a.name = "Ann Lee";
    a.street1 = "12 Oak St";
    a.city = "Springfield";
    a.state = "IL";
    a.zip = "62701";
    a.country = "US";
    return a;
}

void operate(const shipping::ShippoClient& client, std::uint8_t operation)
{
    using namespace std::chrono;
    const system_clock::time_point day{seconds(1'700'000'000)};
    switch (operation % 10) {
    case 0:
        (void)client.purchase("r1", "ZPLII", std::string("{\"to\":\"Ann Lee\"}"));
        break;
    case 1:
        (void)client.masterLog(day - days(2), day);
        break;
    case 2:
        (void)client.createManifest("ca1", address(), day);
        break;
    case 3:
        (void)client.transaction("4f1c1a2b3c4d4e5f8a9b0c1d2e3f4a5b");
        break;
    case 4:
        (void)client.refund("4f1c1a2b3c4d4e5f8a9b0c1d2e3f4a5b");
        break;
    case 5:
        (void)client.track("usps", "9400111899223344556677");
        break;
    case 6:
        (void)client.carrierAccounts();
        break;
    case 7:
        (void)client.validateAddress(address());
        break;
    case 8: {
        shipping::ShippoRatesRequest request;
        request.from = address();
        request.to = address();
        request.shipDate = day;
        (void)client.rates(request);
        break;
    }
    default:
        (void)client.downloadLabel("https://deliver.example.com/label.zpl");
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) {
        return 0;
    }
    static const platform::DeploymentConfig config = [] {
        auto c = platform::DeploymentConfig::defaults();
        c.apiRoot = "https://api.example.com/";
        return c;
    }();
    platform::MemorySecretStore secrets;
    platform::MemorySettings settings;
    shipping::Keychain keychain(secrets);
    shipping::ShippoKeys keys(keychain, settings);
    keys.set("shippo_test_0123456789", "Test");
    // A rate-limit wait moves the fake clock instead of the fuzzer's time.
    platform::FakeClock clock(std::chrono::system_clock::from_time_t(1'700'000'000));
    platform::FakeSleeper sleeper(&clock);
    ScriptedTransport transport({reinterpret_cast<const char*>(data) + 1, size - 1});
    const shipping::ShippoClient client(config, transport, keys, sleeper, clock);
    try {
        operate(client, data[0]);
    }
    catch (const postwick::Error&) {
    }
    return 0;
}
