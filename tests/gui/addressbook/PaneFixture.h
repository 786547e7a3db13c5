#pragma once

#include <memory>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QString>

#include "core/contacts/ContactsAddressProvider.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/CurlHttpTransport.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/ManualOneShotScheduler.h"
#include "core/platform/MemorySecretStore.h"
#include "core/platform/MemorySettings.h"
#include "core/platform/PosixProcessRunner.h"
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
#include "gui/addressbook/AddressBookPane.h"
#include "gui/common/QtExecutor.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/scale/USBScale.h"
#include "gui/state/AppServiceSet.h"
#include "gui/state/AppState.h"
#include "support/FakeContactSource.h"
#include "support/RecordingPrompter.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/DesktopDoubles.h"

class QTableView;

namespace postwick::gui::addressbook::testing {

// The application state over a real address book in a data folder of the test's own
// (XDG_DATA_HOME), a contacts provider over a scripted source whose limits run on a timer the
// test moves, and scripted file choosers.
class PaneFixture : public ::testing::Test {
protected:
    // `bookBytes`, when given, is the address book's file as the application finds it.
    explicit PaneFixture(const std::optional<std::string>& bookBytes = std::nullopt);
    ~PaneFixture() override;

    // Stores an address and returns it as stored.
    stores::PostalContact add(const std::string& name, const std::string& street1, const std::string& city = "Town",
                              const std::string& zip = "10001");
    // Stores an address whose e-mail runs over several overflow pages, then breaks their chain
    // in the file: the book still opens and counts its rows, but reading them fails with
    // "database disk image is malformed".
    void damageBook();
    // Makes the database refuse new rows (those matching `when`, else all) with "disk full".
    void refuseInserts(const std::string& when = "1");
    // A shown pane (sidebar, or the window's when bookOnly).
    std::unique_ptr<AddressBookPane> showPane(bool bookOnly = false);
    [[nodiscard]] static QTableView* table(const AddressBookPane& pane);
    [[nodiscard]] static QString status(const AddressBookPane& pane);
    // The name of the widget the pane's content shows now.
    [[nodiscard]] static QString content(const AddressBookPane& pane);
    static void click(const AddressBookPane& pane, const char* objectName);
    static void trigger(const AddressBookPane& pane, const char* actionName);
    [[nodiscard]] static bool waitUntil(const std::function<bool()>& condition);
    // Error-log entries once the main queue has delivered them.
    [[nodiscard]] std::vector<stores::APIErrorEntry> logEntries();

    test::TemporaryDirectory dir;
    test::ScopedEnvironment dataHome{"XDG_DATA_HOME", (dir / "data").c_str()};
    platform::AppPaths paths;
    // Before the services open the book.
    bool bookPlaced;
    platform::DeploymentConfig config = platform::DeploymentConfig::defaults();
    platform::MemorySettings settings;
    test::RecordingPrompter prompter;
    platform::FakeClock clock{std::chrono::system_clock::now()};
    platform::FakeSleeper sleeper{&clock};
    platform::CapturingSystemLog systemLog;
    platform::CurlHttpTransport transport;
    platform::MemorySecretStore secrets;
    QtExecutor executor{QCoreApplication::instance()};
    postwick::scale::FakeHidDeviceSource hidSource;
    test::DesktopDoubles desktop;
    platform::PosixProcessRunner runner;
    platform::ManualOneShotScheduler contactsTimer;
    std::shared_ptr<test::FakeContactSource> source = std::make_shared<test::FakeContactSource>();
    // The application's services over the doubles above, built in the application's own order.
    std::unique_ptr<state::AppServiceSet> services;
    stores::ErrorLog& errorLog;
    shipping::Keychain& keychain;
    shipping::ShippoKeys& keys;
    stores::ShipmentLog& log;
    stores::LocalAddressStore& addressBook;
    contacts::ContactsAddressProvider& appleContacts;
    state::AppState* state;
};

} // namespace postwick::gui::addressbook::testing
