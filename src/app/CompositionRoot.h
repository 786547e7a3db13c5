#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/platform/AppPaths.h"
#include "core/platform/DeploymentConfig.h"
#include "gui/common/QtExecutor.h"
#include "gui/common/QtFileOpener.h"
#include "gui/common/QtPrompter.h"
#include "gui/common/QtSettings.h"

class QMainWindow;

namespace postwick::app {

// Builds every service once, in order, and owns them for the life of the process;
// screens receive references from here.
class CompositionRoot final {
public:
    explicit CompositionRoot(const std::filesystem::path& programFolder);
    ~CompositionRoot();
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    // Shows the main window; what is wrong with the configuration follows in an alert.
    void start();

private:
    struct LoadedConfig {
        platform::DeploymentConfig config;
        std::vector<std::string> problems;
    };
    [[nodiscard]] static LoadedConfig loadConfig(const std::filesystem::path& programFolder);

    LoadedConfig m_loaded;
    platform::AppPaths m_paths;
    gui::QtSettings m_settings;
    gui::QtExecutor m_executor;
    gui::QtPrompter m_prompter;
    gui::QtFileOpener m_fileOpener;
    std::unique_ptr<QMainWindow> m_window;
};

} // namespace postwick::app
