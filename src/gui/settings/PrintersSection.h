#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace postwick::gui::settings {

class PrintersModel;

// "Printers": the Zebra row (detected queue or picker, Refresh, Print Test, Show all
// printers), the test print's status, the document printer, the rotation switch.
class PrintersSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PrintersSection)

public:
    explicit PrintersSection(PrintersModel& model, QWidget* parent = nullptr);

private:
    void refresh();

    PrintersModel& m_model;
    QWidget* m_detected = nullptr;
    QLabel* m_detectedQueue = nullptr;
    QComboBox* m_zebraPicker = nullptr;
    QPushButton* m_printTest = nullptr;
    QCheckBox* m_showAll = nullptr;
    QLabel* m_status = nullptr;
    QComboBox* m_documentPicker = nullptr;
    QCheckBox* m_rotate = nullptr;
};

} // namespace postwick::gui::settings
