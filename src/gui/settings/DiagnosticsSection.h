#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace postwick::gui {
class FileDialogs;
}

namespace postwick::gui::settings {

class DiagnosticsModel;

// "Address Book Diagnostics": the run button with its help text, the report, and the
// contacts folder with its chooser.
class DiagnosticsSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiagnosticsSection)

public:
    DiagnosticsSection(DiagnosticsModel& model, FileDialogs& dialogs, const QString& supportName,
                       QWidget* parent = nullptr);

private:
    void refresh();

    DiagnosticsModel& m_model;
    FileDialogs& m_dialogs;
    QPushButton* m_run = nullptr;
    QProgressBar* m_spinner = nullptr;
    QLabel* m_report = nullptr;
    QLabel* m_folder = nullptr;
};

} // namespace postwick::gui::settings
