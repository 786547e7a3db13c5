/*
 * Builds the application's full service set for GUI tests over in-memory settings and secrets, a
 * fake clock, scripted spooler tools and stores in a temporary folder. C++ initializes members top
 * to bottom. The folder, paths and doubles therefore exist before the service set is built from
 * references to them, and the reference members below it then reach into that set. A test
 * constructs one instance and drives or inspects services through those members, calling useKey to
 * change the active key. Copying is deleted because members hold references and a pointer into one
 * another.
 */
#pragma once

#include <memory>

#include <QCoreApplication>

#include "core/contacts/ContactsAddressProvider.h"
#include "core/contacts/VCardFolderSource.h"
#include "core/platform/AppPaths.h"
#include "core/platform/CapturingSystemLog.h"
#include "core/platform/CurlHttpTransport.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/platform/MemorySecretStore.h"
#include "core/platform/MemorySettings.h"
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
#include "gui/portal/QuillonAuth.h"
#include "gui/scale/USBScale.h"
#include "gui/state/AppServiceSet.h"
#include "gui/state/AppState.h"
#include "support/RecordingPrompter.h"
#include "support/ScriptedProcessRunner.h"
#include "support/TemporaryDirectory.h"
#include "support/gui/DesktopDoubles.h"

namespace postwick::test {

// An application state over in-memory settings and secrets, stores in a temporary folder,
// and the built-in configuration (nothing answers at its addresses: the views under test
// make no requests).
struct ShellServices {
    // Declared first, so it is built before every member that keeps files in it and destroyed
    // after all of them.
    TemporaryDirectory folder;
    // Both the data and temporary paths lie inside the temporary folder.
    platform::AppPaths paths{folder / "data", folder / "tmp"};
    platform::DeploymentConfig config = platform::DeploymentConfig::defaults();
    platform::MemorySettings settings;
    RecordingPrompter prompter;
    // The fake clock starts at the real current time, and the sleeper is tied to this same clock.
    platform::FakeClock clock{std::chrono::system_clock::now()};
    platform::FakeSleeper sleeper{&clock};
    platform::CapturingSystemLog systemLog;
    platform::CurlHttpTransport transport;
    platform::MemorySecretStore secrets;
    // QCoreApplication::instance() returns null when no application object exists yet, so tests
    // create one before constructing ShellServices.
    gui::QtExecutor executor{QCoreApplication::instance()};
    postwick::scale::FakeHidDeviceSource hidSource;
    DesktopDoubles desktop;
    // The spooler's tools as a script: no printers unless a test says otherwise.
    ScriptedProcessRunner processRunner;
    // The application's services over the stand-ins above, built in the application's own order.
    std::unique_ptr<gui::state::AppServiceSet> services = std::make_unique<gui::state::AppServiceSet>(
        gui::state::AppSeams{config,
                             paths,
                             settings,
                             secrets,
                             prompter,
                             clock,
                             sleeper,
                             systemLog,
                             executor,
                             processRunner,
                             hidSource,
                             desktop.services(),
                             transport,
                             transport,
                             clock,
                             paths.dataFolder() / "portal",
                             std::make_shared<contacts::VCardFolderSource>(settings, folder / "contacts"),
                             desktop.scheduler,
                             folder / "data" / "Postwick" / "contacts_cache.json",
                             desktop.scheduler});
    // These references are bound once, right after services is built. They stay valid only while
    // services holds that same set, so replacing or resetting the pointer would leave them
    // pointing at destroyed objects.
    stores::ErrorLog& errorLog = services->errorLog();
    shipping::Keychain& keychain = services->keychain();
    shipping::ShippoKeys& keys = services->keys();
    gui::portal::QuillonAuth& auth = services->auth();
    shipping::ShippoClient& shippo = services->shippo();
    gui::scale::USBScale& scale = services->scale();
    stores::ShipmentLog& log = services->log();
    stores::SenderStore& senders = services->senders();
    stores::BoxStore& boxes = services->boxes();
    stores::LocalAddressStore& addressBook = services->addressBook();
    printing::LabelPrinter& labelPrinter = services->labelPrinter();
    contacts::ContactsAddressProvider& appleContacts = services->appleContacts();
    gui::state::AppState* state = &services->state();

    // Default construction runs every member initializer above, in declaration order.
    ShellServices() = default;
    // A copy's references and state pointer would still point into the original's services, so
    // copying and assignment are deleted.
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;
    ~ShellServices();

    // Makes `token` the active key under `name` and waits until the state has read it.
    void useKey(const std::string& token, const std::string& name);
};

} // namespace postwick::test
