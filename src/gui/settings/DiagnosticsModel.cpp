/*
 * Keeps the diagnostics section's state: a running flag and the report text, both exposed as
 * properties notified by changed. run shows the running text, awaits the reader and stores its
 * report; chooseFolder writes the folder into settings.
 */
#include "gui/settings/DiagnosticsModel.h"

#include <QPointer>

#include "core/platform/Settings.h"
#include "gui/settings/ContactsDiagnostics.h"

namespace postwick::gui::settings {

DiagnosticsModel::DiagnosticsModel(ContactsDiagnostics& diagnostics, platform::Settings& settings, QObject* parent)
    : QObject(parent)
    , m_diagnostics(diagnostics)
    , m_settings(settings)
{
}

QCoro::Task<> DiagnosticsModel::run()
{
    // A second run while one is under way returns at once, and the report is left unchanged.
    if (m_running) {
        co_return;
    }
    m_running = true;
    m_report = runningText;
    Q_EMIT changed();
    // The model may be destroyed during the await; the result is then dropped without touching any
    // member.
    QPointer<DiagnosticsModel> self(this);
    const QString report = co_await m_diagnostics.run();
    if (!self) {
        co_return;
    }
    m_report = report;
    m_running = false;
    Q_EMIT changed();
}

QString DiagnosticsModel::folderInUse() const
{
    return m_diagnostics.folderInUse();
}

void DiagnosticsModel::chooseFolder(const QString& folder)
{
    m_settings.setValue(contactsFolderKey, folder.toStdString());
    // Emitted so the section reads folderInUse again.
    Q_EMIT changed();
}

} // namespace postwick::gui::settings
