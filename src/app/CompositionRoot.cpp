#include "app/CompositionRoot.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThreadPool>

#include "core/Error.h"
#include "core/contacts/ContactsAddressProvider.h"
#include "core/contacts/VCardFolderSource.h"
#include "core/platform/ConfigError.h"
#include "core/printing/LabelPrinter.h"
#include "core/scale/HidapiDeviceSource.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoClient.h"
#include "core/shipping/ShippoKeys.h"
#include "core/stores/BoxStore.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/LocalAddressStore.h"
#include "core/stores/SenderStore.h"
#include "core/stores/ShipmentLog.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/scale/USBScale.h"
#include "gui/shell/AppDelegate.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/SingleWindows.h"
#include "gui/state/AppServices.h"
#include "gui/state/AppState.h"
#include "gui/updates/UpdateChecker.h"

namespace postwick::app {

CompositionRoot::CompositionRoot(const std::filesystem::path& programFolder)
    : CompositionRoot(programFolder, Options{})
{
}

CompositionRoot::CompositionRoot(const std::filesystem::path& programFolder, const Options& options)
    : m_loaded(loadConfig(programFolder))
    , m_updateFailed(options.updateFailed)
    , m_executor(QCoreApplication::instance())
{
    const platform::DeploymentConfig& config = m_loaded.config;
    m_errorLog = std::make_unique<stores::ErrorLog>(m_paths, m_executor, m_prompter, m_clock, config);
    m_keychain = std::make_unique<shipping::Keychain>(m_secretStore);
    m_keys = std::make_unique<shipping::ShippoKeys>(*m_keychain, m_settings);

    m_auth = std::make_unique<gui::portal::QuillonAuth>(config, m_paths.dataFolder(), m_transport, m_clock);
    m_auth->setProbeConnectTo(options.portalProbeConnectTo);
    m_shippo = std::make_unique<shipping::ShippoClient>(config, m_transport, *m_keys, m_sleeper, m_clock);
    // The scale listens from the start, so a parcel already on it shows when New Label opens.
    m_hidSource = std::make_unique<scale::HidapiDeviceSource>();
    m_scale = std::make_unique<gui::scale::USBScale>(m_executor, m_systemLog, *m_hidSource);
    m_scale->start();
    m_log = std::make_unique<stores::ShipmentLog>(m_paths, m_executor, m_systemLog, m_clock);
    if (!m_log->isUsable()) {
        m_loaded.problems.emplace_back("The mailing log (mailing_log.sqlite in the data folder) cannot be opened: "
                                       "labels bought now are not recorded in My Mailing Log.");
    }
    m_senders = std::make_unique<stores::SenderStore>(m_paths, m_settings, config);
    m_boxes = std::make_unique<stores::BoxStore>(m_paths.dataFile(stores::BoxStore::fileName));
    m_addressBook = std::make_unique<stores::LocalAddressStore>(m_paths, m_executor, m_systemLog);
    if (!m_addressBook->isUsable()) {
        m_loaded.problems.emplace_back("The address book (addresses.sqlite in the data folder) cannot be opened: "
                                       "saved addresses cannot be shown or stored.");
    }
    m_labelPrinter = std::make_unique<printing::LabelPrinter>(m_processRunner, m_settings, m_fileOpener, m_paths);
    m_contactSource = std::make_shared<contacts::VCardFolderSource>(m_settings, m_paths.dataRoot() / "contacts");
    m_appleContacts = std::make_unique<contacts::ContactsAddressProvider>(
        m_contactSource, m_executor, m_scheduler, m_clock, *m_errorLog,
        m_paths.dataRoot() / "Postwick" / "contacts_cache.json");

    m_state = std::make_unique<gui::state::AppState>(gui::state::AppServices{
        config, m_settings, m_prompter, m_clock, *m_errorLog, *m_keychain, *m_keys, *m_auth, *m_shippo, *m_scale,
        *m_log, *m_senders, *m_boxes, *m_addressBook, *m_labelPrinter, *m_appleContacts,
        gui::DesktopServices{m_executor, m_scheduler, m_fileOpener, m_fileDialogs, m_clipboard, m_urlOpener,
                             m_pdfPrinter},
        m_paths});
    // Requests still running when the application quits stop at their next step.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, m_state.get(),
                     [state = m_state.get()] { state->cancelClientCalls(); });

    m_updater = std::make_unique<gui::updates::UpdateChecker>(
        config, m_transport, *m_errorLog, m_prompter,
        options.updateEnvironment ? *options.updateEnvironment
                                  : gui::updates::UpdateEnvironment::forThisProgram(programFolder));
    m_windows = std::make_unique<gui::shell::SingleWindows>(*m_state);
    m_window = std::make_unique<gui::shell::MainWindow>(*m_state, *m_updater, *m_windows);
    m_delegate = std::make_unique<gui::shell::AppDelegate>(*qobject_cast<QApplication*>(QCoreApplication::instance()),
                                                           m_settings);
}

CompositionRoot::~CompositionRoot()
{
    // The reverse of the building order: windows first, then the state, then what it borrowed.
    m_delegate.reset();
    m_window.reset();
    m_windows.reset();
    m_updater.reset();
    m_state.reset();
    // Background work of the state's workflows still uses the services below; the quit has
    // cancelled its requests, so it ends soon.
    QThreadPool::globalInstance()->waitForDone();
    m_labelPrinter.reset();
    m_appleContacts.reset();
    m_contactSource.reset();
    m_addressBook.reset();
    m_boxes.reset();
    m_senders.reset();
    m_log.reset();
    m_scale.reset();
    m_hidSource.reset();
    m_shippo.reset();
    m_auth.reset();
    m_keys.reset();
    m_keychain.reset();
    m_errorLog.reset();
}

CompositionRoot::LoadedConfig CompositionRoot::loadConfig(const std::filesystem::path& programFolder)
{
    LoadedConfig loaded;
    try {
        loaded.config = platform::DeploymentConfig::loadForInstallation(programFolder);
    }
    catch (const platform::ConfigError& error) {
        // An unusable file counts as no file: the built-in configuration, and the user hears why.
        loaded.config = platform::DeploymentConfig::defaults();
        loaded.problems.push_back(std::string(error.what()) + " Postwick is using its built-in configuration.");
    }
    for (auto& problem : loaded.config.problems()) {
        loaded.problems.push_back(std::move(problem));
    }
    return loaded;
}

void CompositionRoot::start()
{
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        m_window->placeOn(*screen);
    }
    m_window->show();
    m_delegate->didFinishLaunching(*m_window);
    if (m_updateFailed) {
        // The swap script could not put the downloaded version in place and started this one again.
        m_errorLog->record("Self-Update",
                           SystemError("The downloaded update could not be put in place; Postwick " +
                                       m_updater->currentVersion() + " is still installed."),
                           true);
    }
    if (m_loaded.problems.empty()) {
        return;
    }
    std::string message;
    for (const auto& problem : m_loaded.problems) {
        message += (message.empty() ? "" : "\n\n") + problem;
    }
    // Queued, so that the alert comes once the window is up.
    m_executor.post([this, message] {
        m_prompter.show({platform::AlertStyle::Warning, "Postwick found problems at start", message, {"OK"}});
    });
}

} // namespace postwick::app
