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
    TemporaryDirectory folder;
    platform::AppPaths paths{folder / "data", folder / "tmp"};
    platform::DeploymentConfig config = platform::DeploymentConfig::defaults();
    platform::MemorySettings settings;
    RecordingPrompter prompter;
    platform::FakeClock clock{std::chrono::system_clock::now()};
    platform::FakeSleeper sleeper{&clock};
    platform::CapturingSystemLog systemLog;
    platform::CurlHttpTransport transport;
    platform::MemorySecretStore secrets;
    gui::QtExecutor executor{QCoreApplication::instance()};
    stores::ErrorLog errorLog{paths, executor, prompter, clock, config};
    shipping::Keychain keychain{secrets};
    shipping::ShippoKeys keys{keychain, settings};
    gui::portal::QuillonAuth auth{config, paths.dataFolder() / "portal", transport, clock};
    shipping::ShippoClient shippo{config, transport, keys, sleeper, clock};
    postwick::scale::FakeHidDeviceSource hidSource;
    postwick::gui::scale::USBScale scale{executor, systemLog, hidSource};
    stores::ShipmentLog log{paths, executor, systemLog, clock};
    stores::SenderStore senders{paths, settings, config};
    stores::BoxStore boxes{paths.dataFile(stores::BoxStore::fileName)};
    stores::LocalAddressStore addressBook{paths, executor, systemLog};
    DesktopDoubles desktop;
    // The spooler's tools as a script: no printers unless a test says otherwise.
    ScriptedProcessRunner processRunner;
    printing::LabelPrinter labelPrinter{processRunner, settings, desktop.fileOpener, paths};
    contacts::ContactsAddressProvider appleContacts{
        std::make_shared<contacts::VCardFolderSource>(settings, folder / "contacts"),
        executor,
        desktop.scheduler,
        clock,
        errorLog,
        folder / "data" / "Postwick" / "contacts_cache.json"};
    std::unique_ptr<gui::state::AppState> state = std::make_unique<gui::state::AppState>(
        gui::state::AppServices{config, settings, prompter, clock, errorLog, keychain, keys, auth, shippo, scale, log,
                                senders, boxes, addressBook, labelPrinter, appleContacts, desktop.services(), paths});

    ShellServices() = default;
    ShellServices(const ShellServices&) = delete;
    ShellServices& operator=(const ShellServices&) = delete;
    // The state first; then background reads still running finish before the services go.
    ~ShellServices();

    // Makes `token` the active key under `name` and waits until the state has read it.
    void useKey(const std::string& token, const std::string& name);
};

} // namespace postwick::test
