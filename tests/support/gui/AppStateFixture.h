#pragma once

// The application state over real stores in a temporary folder, the carrier-API stand-in and
// the portal stand-in of a sandbox of the test's own. The state's clock is a fake one; the
// portal waits run on the real clock, with limits that a loaded machine does not run out
// unless a test shortens one it means to run out.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <QString>

#include "core/contacts/ContactsAddressProvider.h"
#include "core/contacts/VCardFolderSource.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/CurlHttpTransport.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "core/platform/MemorySecretStore.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/PosixProcessRunner.h"
#include "core/platform/SystemClock.h"
#include "core/printing/LabelPrinter.h"
#include "core/scale/FakeHidDeviceSource.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/BoxStore.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/LocalAddressStore.h"
#include "core/stores/SenderStore.h"
#include "core/stores/ShipmentLog.h"
#include "gui/common/QtExecutor.h"
#include "gui/common/QtPdfPrintService.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/scale/USBScale.h"
#include "gui/state/AppServiceSet.h"
#include "gui/state/AppState.h"
#include "support/RecordingPrompter.h"
#include "support/SandboxProcess.h"
#include "support/ScriptedHttpTransport.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/DesktopDoubles.h"

namespace postwick::gui::state::testing {

inline const std::string TestToken = "shippo_test_831a7a042784f523b95db65444e6e084b636764b";
inline const std::string LiveToken = "shippo_live_0f1e2d3c4b5a69788796a5b4c3d2e1f00f1e2d3c";
inline const QString User = QStringLiteral("clerk@northvale.example");
inline const QString Password = QStringLiteral("correct horse battery");

// Secrets in memory, counting every write and removal.
class CountingSecretStore final : public platform::SecretStore {
public:
    [[nodiscard]] std::optional<std::string> read(const std::string& account) const override;
    void write(const std::string& account, const std::string& secret) override;
    void remove(const std::string& account) override;
    [[nodiscard]] int changes() const { return m_changes; }
    // A slow keyring: writes wait until released; how many wait now.
    void holdWrites();
    void releaseWrites();
    [[nodiscard]] int heldWrites() const;
    // An item the keyring cannot read (locked, or damaged): its reads give nothing until shown.
    void hideRead(const std::string& account, bool hidden = true);

private:
    platform::MemorySecretStore m_store;
    std::set<std::string> m_hidden;
    std::atomic<int> m_changes{0};
    mutable std::mutex m_gateMutex;
    std::condition_variable m_gate;
    bool m_holding = false;
    int m_held = 0;
};

// How the screens print PDF documents: a scripted outcome at once (desktop.pdfPrinter), or the
// program's own road, Qt's print dialog and the spooler's tools, where the test answers the
// dialog as a clerk does.
enum class PdfPrinting { Scripted, ThroughThePrintDialog };

class AppStateFixture : public ::testing::Test {
protected:
    // The label printer stops each spooler tool at `spoolerLimits`, and so do the PDF documents
    // sent through the print dialog; the data home (where the data folder is made) may be shared
    // with another process (by default it is the fixture's own).
    explicit AppStateFixture(printing::SpoolerTimeLimits spoolerLimits = {},
                             const std::optional<std::filesystem::path>& dataHome = std::nullopt,
                             PdfPrinting pdfPrinting = PdfPrinting::Scripted);
    ~AppStateFixture() override;

    // A new start of the program: the services end and are built again over the same seams,
    // data folder and stand-ins; the pointers below then lead to the new ones (the references
    // keychain, keys and labelPrinter still name the first run's and must not be used).
    void startAgain();

    // The stand-ins' control endpoints.
    void carrierControl(const char* method, const std::string& path, const nlohmann::json& body);
    [[nodiscard]] nlohmann::json carrierRequests();
    [[nodiscard]] int carrierCount(const std::string& methodAndPath);
    void portalVariant(const std::string& variant);
    // POST to one of the portal stand-in's control endpoints.
    void portalControl(const std::string& path);
    // Requests the portal stand-in counted for "GET /staff/buyers.php?id=12345" and the like.
    [[nodiscard]] int portalCount(const std::string& request);

    // Adds rows to the mailing log and waits until the state's records show them.
    void addRecords(const std::vector<stores::ShipmentRecord>& records);
    [[nodiscard]] static stores::ShipmentRecord label(platform::TimePoint createdAt, bool testMode,
                                                      std::string transactionID);

    // Runs the event loop until the condition holds (test::eventWaitLimit at most).
    [[nodiscard]] static bool waitUntil(const std::function<bool()>& condition);
    // The state's limits in these tests (test::patientTimings()).
    [[nodiscard]] static AppState::Timings patientTimings();
    // Names the carrier-API root that a child process, started by a crash test, buys from: its
    // parent's stand-in, which outlives the child.
    static constexpr const char* parentCarrierApi = "POSTWICK_PARENT_CARRIER_API";
    // The built-in configuration pointed at the sandbox's stand-ins.
    [[nodiscard]] static platform::DeploymentConfig sandboxConfig(const test::SandboxProcess& sandbox,
                                                                  const test::TemporaryDirectory& dir);
    // Runs the event loop until a sign-in's outcome (test::waitForSignIn()).
    [[nodiscard]] static bool waitForSignIn(const std::function<bool()>& condition);
    // Signs in and waits for the outcome; false when it did not end.
    [[nodiscard]] bool signInAndWait(const QString& user, const QString& password, bool remember);
    // Signs in with a password the portal refuses and waits for the outcome. The portal shows
    // its form again, so only the signed-in limit ends the attempt: it is short for this one.
    [[nodiscard]] bool signInRefusedAndWait(const QString& user, const QString& password, bool remember);
    // A signed-in page wait meant to run out: a refused password ends no sooner.
    static constexpr std::chrono::milliseconds refusedSignInLimit{2000};
    [[nodiscard]] std::optional<std::string> secret(const std::string& account) const;
    // Shows a blank page in the portal view and waits until it is in.
    void blankPage();
    // Error-log entries, once the main queue has delivered them.
    [[nodiscard]] std::size_t errorEntries();
    // The desk's notices as kept: one text per purchase, in their order.
    [[nodiscard]] std::vector<std::string> deskNotices() const;

    test::TemporaryDirectory dir;
    test::SandboxProcess sandbox;
    platform::DeploymentConfig config;
    platform::AppPaths paths;
    platform::MemorySettings settings;
    CountingSecretStore secrets;
    test::RecordingPrompter prompter;
    test::DesktopDoubles desktop;
    platform::FakeClock clock;
    platform::SystemClock portalClock;
    platform::FakeSleeper sleeper;
    platform::CurlHttpTransport transport;
    // Under the carrier client: tests may make a request fail before or after it was sent.
    test::ScriptedHttpTransport carrierTransport{transport};
    platform::CapturingSystemLog systemLog;
    QtExecutor executor;
    platform::PosixProcessRunner runner;
    postwick::scale::FakeHidDeviceSource hidSource;
    // The mailing log's retries move only when a test advances them.
    platform::ManualOneShotScheduler logRetries;
    printing::SpoolerTimeLimits m_spoolerLimits;
    // Where the error log's file writes run from the next start on; without one, its own thread.
    platform::Executor* errorLogWrites = nullptr;
    PdfPrinting m_pdfPrinting;
    // The print dialog's documents go through a spooler of their own, as in the program.
    printing::LabelPrinter m_documentSpooler{runner, settings, desktop.fileOpener, paths, m_spoolerLimits};
    QtPdfPrintService m_printDialog{m_documentSpooler};
    // The application's services over the seams above, built in the application's own order.
    std::unique_ptr<AppServiceSet> services;
    stores::ErrorLog* errorLog;
    shipping::Keychain& keychain;
    shipping::ShippoKeys& keys;
    portal::QuillonAuth* auth;
    shipping::ShippoClient* shippo;
    postwick::gui::scale::USBScale* scale;
    stores::ShipmentLog* log;
    stores::SenderStore* senders;
    stores::BoxStore* boxes;
    stores::LocalAddressStore* addressBook;
    printing::LabelPrinter& labelPrinter;
    contacts::ContactsAddressProvider* appleContacts;
    AppState* state;

private:
    [[nodiscard]] AppSeams seams();
    // What a test's services are set to after they are built.
    void configure();

    httplib::Client m_carrier;
    httplib::SSLClient m_portal;
};

} // namespace postwick::gui::state::testing
