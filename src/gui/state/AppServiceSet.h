#pragma once

#include <filesystem>
#include <memory>

#include "core/printing/LabelPrinter.h"
#include "gui/common/DesktopServices.h"
#include "gui/state/AppServices.h"

// Beyond the services AppServices names: the seams they are built on.
namespace postwick::platform {
class Executor;
class HttpTransport;
class OneShotScheduler;
class ProcessRunner;
class SecretStore;
class Sleeper;
class SystemLog;
} // namespace postwick::platform

namespace postwick::scale {
class HidDeviceSource;
}

namespace postwick::contacts {
class ContactSource;
}

namespace postwick::gui::state {

class AppState;

// What the application's services stand on, lent by whoever builds them: the composition root
// with the machine's own, tests and benchmarks with stand-ins. Everything here outlives the set.
struct AppSeams {
    const platform::DeploymentConfig& config;
    const platform::AppPaths& paths;
    platform::Settings& settings;
    platform::SecretStore& secrets;
    platform::Prompter& prompter;
    const platform::Clock& clock;
    platform::Sleeper& sleeper;
    platform::SystemLog& systemLog;
    platform::Executor& executor;
    platform::ProcessRunner& processRunner;
    postwick::scale::HidDeviceSource& hidSource;
    DesktopServices desktop;
    // The carrier API and the staff portal each speak through a transport of their own, and the
    // portal's waits may run on a clock of their own.
    platform::HttpTransport& carrierTransport;
    platform::HttpTransport& portalTransport;
    const platform::Clock& portalClock;
    std::filesystem::path portalFolder;
    std::shared_ptr<contacts::ContactSource> contactSource;
    // The contacts provider's limits run on this scheduler.
    platform::OneShotScheduler& contactsScheduler;
    std::filesystem::path contactsCacheFile;
    // The retries of mailing-log rows kept aside while the log was busy run on this scheduler.
    platform::OneShotScheduler& logRetryScheduler;
    printing::SpoolerTimeLimits spoolerLimits{};
    // Where the error log's file writes run; without one, on a thread of the log's own.
    platform::Executor* errorLogWrites = nullptr;
};

// The application's services, built once in the order each needs the ones before it, and torn
// down in the reverse order: the state first, then, once its background work has finished, what
// it borrowed. The composition root and the tests build them through this one place.
class AppServiceSet final {
public:
    explicit AppServiceSet(const AppSeams& seams);
    ~AppServiceSet();
    AppServiceSet(const AppServiceSet&) = delete;
    AppServiceSet& operator=(const AppServiceSet&) = delete;

    [[nodiscard]] stores::ErrorLog& errorLog() const noexcept { return *m_errorLog; }
    [[nodiscard]] shipping::Keychain& keychain() const noexcept { return *m_keychain; }
    [[nodiscard]] shipping::ShippoKeys& keys() const noexcept { return *m_keys; }
    [[nodiscard]] portal::QuillonAuth& auth() const noexcept { return *m_auth; }
    [[nodiscard]] shipping::ShippoClient& shippo() const noexcept { return *m_shippo; }
    [[nodiscard]] scale::USBScale& scale() const noexcept { return *m_scale; }
    [[nodiscard]] stores::ShipmentLog& log() const noexcept { return *m_log; }
    [[nodiscard]] stores::PendingLabelRetry& pendingLabels() const noexcept { return *m_pendingLabels; }
    [[nodiscard]] stores::SenderStore& senders() const noexcept { return *m_senders; }
    [[nodiscard]] stores::BoxStore& boxes() const noexcept { return *m_boxes; }
    [[nodiscard]] stores::LocalAddressStore& addressBook() const noexcept { return *m_addressBook; }
    [[nodiscard]] printing::LabelPrinter& labelPrinter() const noexcept { return *m_labelPrinter; }
    [[nodiscard]] contacts::ContactsAddressProvider& appleContacts() const noexcept { return *m_appleContacts; }
    [[nodiscard]] AppState& state() const noexcept { return *m_state; }

    // Ends the state early (its background work first); the other services stay.
    void endState();

private:
    std::unique_ptr<stores::ErrorLog> m_errorLog;
    std::unique_ptr<shipping::Keychain> m_keychain;
    std::unique_ptr<shipping::ShippoKeys> m_keys;
    std::unique_ptr<portal::QuillonAuth> m_auth;
    std::unique_ptr<shipping::ShippoClient> m_shippo;
    std::unique_ptr<scale::USBScale> m_scale;
    std::unique_ptr<stores::ShipmentLog> m_log;
    std::unique_ptr<stores::PendingLabelRetry> m_pendingLabels;
    std::unique_ptr<stores::SenderStore> m_senders;
    std::unique_ptr<stores::BoxStore> m_boxes;
    std::unique_ptr<stores::LocalAddressStore> m_addressBook;
    std::unique_ptr<printing::LabelPrinter> m_labelPrinter;
    std::unique_ptr<contacts::ContactsAddressProvider> m_appleContacts;
    std::unique_ptr<AppState> m_state;
};

} // namespace postwick::gui::state
