#include "gui/settings/AppContactsDiagnostics.h"

#include "core/platform/AppPaths.h"
#include "core/platform/Settings.h"

namespace postwick::gui::settings {

AppContactsDiagnostics::AppContactsDiagnostics(const platform::Settings& settings)
    : m_settings(settings)
{
}

QCoro::Task<QString> AppContactsDiagnostics::run()
{
    co_return QStringLiteral("Contacts diagnostics are not available: no contacts reader is connected.");
}

QString AppContactsDiagnostics::folderInUse() const
{
    const std::string chosen = m_settings.stringValue("contacts.folder").value_or(std::string{});
    if (!chosen.empty()) {
        return QString::fromStdString(chosen);
    }
    return QString::fromStdString((platform::AppPaths().dataRoot() / "contacts").string());
}

} // namespace postwick::gui::settings
