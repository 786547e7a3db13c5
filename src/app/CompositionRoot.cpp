#include "app/CompositionRoot.h"

#include <functional>
#include <utility>

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include "core/Error.h"
#include "core/contacts/VCardFolderSource.h"
#include "core/platform/ConfigError.h"
#include "core/scale/HidapiDeviceSource.h"
#include "core/stores/ErrorLog.h"
#include "core/stores/LocalAddressStore.h"
#include "core/stores/ShipmentLog.h"
#include "gui/portal/QuillonAuth.h"
#include "gui/scale/USBScale.h"
#include "gui/shell/AppDelegate.h"
#include "gui/shell/MainWindow.h"
#include "gui/shell/QuitCoordinator.h"
#include "gui/shell/SingleWindows.h"
#include "gui/state/AppServiceSet.h"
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
    m_hidSource = std::make_unique<scale::HidapiDeviceSource>();
    m_contactSource = std::make_shared<contacts::VCardFolderSource>(m_settings, m_paths.dataRoot() / "contacts");
    m_services = std::make_unique<gui::state::AppServiceSet>(
        gui::state::AppSeams{config,
                             m_paths,
                             m_settings,
                             m_secretStore,
                             m_prompter,
                             m_clock,
                             m_sleeper,
                             m_systemLog,
                             m_executor,
                             m_processRunner,
                             *m_hidSource,
                             gui::DesktopServices{m_executor, m_scheduler, m_fileOpener, m_fileDialogs, m_clipboard,
                                                  m_urlOpener, m_pdfPrinter},
                             m_transport,
                             m_transport,
                             m_clock,
                             m_paths.dataFolder(),
                             m_contactSource,
                             m_scheduler,
                             m_paths.dataRoot() / "Postwick" / "contacts_cache.json",
                             m_scheduler});
    m_services->auth().setProbeConnectTo(options.portalProbeConnectTo);
    // The scale listens from the start, so a parcel already on it shows when New Label opens.
    m_services->scale().start();
    if (!m_services->log().isUsable()) {
        m_loaded.problems.emplace_back("The mailing log (mailing_log.sqlite in the data folder) cannot be opened: "
                                       "labels bought now are not recorded in My Mailing Log.");
    }
    if (!m_services->addressBook().isUsable()) {
        m_loaded.problems.emplace_back("The address book (addresses.sqlite in the data folder) cannot be opened: "
                                       "saved addresses cannot be shown or stored.");
    }
    gui::state::AppState& state = m_services->state();
    // Requests still running when the application quits stop at their next step. The quit
    // coordinator ends the loop only once every label purchase has recorded its row.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &state,
                     [&state] { state.cancelClientCalls(); });

    gui::updates::UpdateEnvironment environment = options.updateEnvironment
                                                      ? *options.updateEnvironment
                                                      : gui::updates::UpdateEnvironment::forThisProgram(programFolder);
    // Quit & Relaunch ends the program the way every quit does, after the labels being bought.
    environment.quit = [this](std::function<bool(bool)> last) { m_quit->requestQuitThen(std::move(last)); };
    // Its forced exit comes once the error log's lines are on the disk, the ones the quit's last
    // purchases recorded among them.
    environment.beforeExit = m_services->errorLog().lastWrite();
    m_updater = std::make_unique<gui::updates::UpdateChecker>(config, m_transport, m_services->errorLog(), m_prompter,
                                                              std::move(environment));
    m_windows = std::make_unique<gui::shell::SingleWindows>(state);
    m_quit = std::make_unique<gui::shell::QuitCoordinator>(state.labelPurchases());
    m_window = std::make_unique<gui::shell::MainWindow>(state, *m_updater, *m_windows, *m_quit);
    m_delegate = std::make_unique<gui::shell::AppDelegate>(*qobject_cast<QApplication*>(QCoreApplication::instance()),
                                                           m_settings);
}

CompositionRoot::~CompositionRoot()
{
    // The main loop has ended and the state is about to wait for its workers: a spooler tool
    // still running stops now with its process group, and a file a worker still waits to hand
    // to the viewer is handed over here, where no event loop would ever take it.
    m_processRunner.shutDown();
    m_fileOpener.shutDown();
    // The reverse of the building order: windows first, then the state, then what it borrowed.
    m_delegate.reset();
    m_window.reset();
    m_quit.reset();
    m_windows.reset();
    m_updater.reset();
    m_services.reset();
}

gui::state::AppState& CompositionRoot::state() const noexcept
{
    return m_services->state();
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
        m_services->errorLog().record("Self-Update",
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
