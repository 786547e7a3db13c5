#include "app/CompositionRoot.h"

#include <QCoreApplication>
#include <QMainWindow>

#include "core/platform/ConfigError.h"

namespace postwick::app {

CompositionRoot::CompositionRoot(const std::filesystem::path& programFolder)
    : m_loaded(loadConfig(programFolder))
    , m_executor(QCoreApplication::instance())
    , m_window(std::make_unique<QMainWindow>())
{
    m_window->setWindowTitle(QStringLiteral("Postwick"));
    m_window->resize(1280, 800);
}

CompositionRoot::~CompositionRoot() = default;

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
    m_window->show();
    if (m_loaded.problems.empty()) {
        return;
    }
    std::string message;
    for (const auto& problem : m_loaded.problems) {
        message += (message.empty() ? "" : "\n\n") + problem;
    }
    // Queued, so that the alert comes once the window is up.
    m_executor.post([this, message] {
        m_prompter.show(
            {platform::AlertStyle::Warning, "The configuration of this installation has problems", message, {"OK"}});
    });
}

} // namespace postwick::app
