#pragma once

#include <QCoro/QCoroTask>

#include <QObject>
#include <QString>

namespace postwick::platform {
class Settings;
}

namespace postwick::gui::settings {

class ContactsDiagnostics;

// The diagnostics section: one run at a time, the running text until the report is in, and
// the contacts folder choice. Main thread only.
class DiagnosticsModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsModel)
    Q_PROPERTY(bool running READ running NOTIFY changed)
    Q_PROPERTY(QString report READ report NOTIFY changed)

public:
    static constexpr const char* contactsFolderKey = "contacts.folder";
    static inline const QString runningText = QStringLiteral("Running — up to ~4 minutes if layers time out…");

    DiagnosticsModel(ContactsDiagnostics& diagnostics, platform::Settings& settings, QObject* parent = nullptr);

    [[nodiscard]] bool running() const noexcept { return m_running; }
    [[nodiscard]] const QString& report() const noexcept { return m_report; }
    // Ignored while a run is under way.
    QCoro::Task<> run();

    [[nodiscard]] QString folderInUse() const;
    void chooseFolder(const QString& folder);

Q_SIGNALS:
    void changed();

private:
    ContactsDiagnostics& m_diagnostics;
    platform::Settings& m_settings;
    bool m_running = false;
    QString m_report;
};

} // namespace postwick::gui::settings
