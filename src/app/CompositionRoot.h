#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/platform/AppPaths.h"
#include "core/platform/CurlHttpTransport.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/LibsecretSecretStore.h"
#include "core/platform/PosixProcessRunner.h"
#include "core/platform/SyslogSystemLog.h"
#include "core/platform/SystemClock.h"
#include "core/platform/ThreadOneShotScheduler.h"
#include "core/platform/ThreadSleeper.h"
#include "core/printing/LabelPrinter.h"
#include "gui/common/QtClipboard.h"
#include "gui/common/QtExecutor.h"
#include "gui/common/QtFileDialogs.h"
#include "gui/common/QtFileOpener.h"
#include "gui/common/QtPdfPrintService.h"
#include "gui/common/QtPrompter.h"
#include "gui/common/QtSettings.h"
#include "gui/common/QtUrlOpener.h"
#include "gui/updates/UpdateEnvironment.h"

namespace postwick::contacts {
class ContactSource;
}

namespace postwick::scale {
class HidDeviceSource;
}

namespace postwick::gui::updates {
class UpdateChecker;
}

namespace postwick::gui::state {
class AppServiceSet;
class AppState;
} // namespace postwick::gui::state

namespace postwick::gui::shell {
class AppDelegate;
class MainWindow;
class QuitCoordinator;
class SingleWindows;
} // namespace postwick::gui::shell

namespace postwick::app {

// Builds every service once, in order, and owns them for the life of the process; screens
// receive references from here. Teardown runs in the reverse order of building. Needs the
// QApplication, which must outlive it.
class CompositionRoot final {
public:
    // What a development set-up or a test changes about the services.
    struct Options {
        // Connection overrides for the portal's reachability probe
        // ("HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT"), for a portal name the resolver does not know.
        std::vector<std::string> portalProbeConnectTo;
        // Started with --update-failed: the swap script could not install a downloaded update.
        bool updateFailed = false;
        // The updater's view of the running program; the real one when absent.
        std::optional<gui::updates::UpdateEnvironment> updateEnvironment;
    };

    explicit CompositionRoot(const std::filesystem::path& programFolder);
    CompositionRoot(const std::filesystem::path& programFolder, const Options& options);
    ~CompositionRoot();
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    // Shows the main window; what is wrong with the configuration or the stores follows in an alert.
    void start();

    [[nodiscard]] gui::state::AppState& state() const noexcept;
    [[nodiscard]] gui::shell::MainWindow& window() const noexcept { return *m_window; }
    [[nodiscard]] gui::shell::SingleWindows& windows() const noexcept { return *m_windows; }
    [[nodiscard]] const platform::AppPaths& paths() const noexcept { return m_paths; }
    [[nodiscard]] gui::updates::UpdateChecker& updater() const noexcept { return *m_updater; }
    [[nodiscard]] platform::Executor& mainQueue() noexcept { return m_executor; }
    [[nodiscard]] platform::FileOpener& fileOpener() noexcept { return m_fileOpener; }
    // The problems the start-up alert names, one text each.
    [[nodiscard]] const std::vector<std::string>& problems() const noexcept { return m_loaded.problems; }

private:
    struct LoadedConfig {
        platform::DeploymentConfig config;
        std::vector<std::string> problems;
    };
    [[nodiscard]] static LoadedConfig loadConfig(const std::filesystem::path& programFolder);

    LoadedConfig m_loaded;
    bool m_updateFailed = false;
    platform::AppPaths m_paths;
    gui::QtSettings m_settings;
    gui::QtExecutor m_executor;
    gui::QtPrompter m_prompter;
    gui::QtFileOpener m_fileOpener;
    gui::QtFileDialogs m_fileDialogs;
    gui::QtClipboard m_clipboard;
    gui::QtUrlOpener m_urlOpener;
    platform::ThreadOneShotScheduler m_scheduler;
    platform::SystemClock m_clock;
    platform::ThreadSleeper m_sleeper;
    platform::SyslogSystemLog m_systemLog;
    platform::CurlHttpTransport m_transport;
    platform::LibsecretSecretStore m_secretStore;
    platform::PosixProcessRunner m_processRunner;
    // The print dialog's documents go through the spooler's tools as the labels do.
    printing::LabelPrinter m_documentSpooler{m_processRunner, m_settings, m_fileOpener, m_paths};
    gui::QtPdfPrintService m_pdfPrinter{m_documentSpooler};
    std::unique_ptr<scale::HidDeviceSource> m_hidSource;
    std::shared_ptr<contacts::ContactSource> m_contactSource;
    // The long-lived services, built in their order and torn down in the reverse one.
    std::unique_ptr<gui::state::AppServiceSet> m_services;
    std::unique_ptr<gui::updates::UpdateChecker> m_updater;
    std::unique_ptr<gui::shell::SingleWindows> m_windows;
    std::unique_ptr<gui::shell::QuitCoordinator> m_quit;
    std::unique_ptr<gui::shell::MainWindow> m_window;
    std::unique_ptr<gui::shell::AppDelegate> m_delegate;
};

} // namespace postwick::app
