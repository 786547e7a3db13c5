#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace postwick::gui::settings {

class KeysModel;

// "Shippo API Keys": the active-key picker, one row per key with its badge and remove
// button, and the new-key row with the status line.
class KeysSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeysSection)

public:
    explicit KeysSection(KeysModel& model, QWidget* parent = nullptr);

private:
    void refresh();
    void addKey();

    KeysModel& m_model;
    QWidget* m_keysBlock = nullptr;
    QComboBox* m_activePicker = nullptr;
    QLabel* m_activeBadge = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QLineEdit* m_newName = nullptr;
    QLineEdit* m_newToken = nullptr;
    QPushButton* m_add = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace postwick::gui::settings
