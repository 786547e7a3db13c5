#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QPushButton;

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::newlabel {

class NewLabelModel;

// "To": the editor of the application's recipient, with its address-book, residential and
// validation controls.
class RecipientSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RecipientSection)

public:
    RecipientSection(NewLabelModel& model, state::AppState& state, QWidget* parent = nullptr);
    ~RecipientSection() override = default;

private:
    void showButtons();
    void showStatus();

    NewLabelModel& m_model;
    state::AppState& m_state;
    QWidget* m_notice;
    QPushButton* m_addressBook;
    QPushButton* m_save;
    QCheckBox* m_residential;
    QLabel* m_status;
    QPushButton* m_validate;
};

} // namespace postwick::gui::newlabel
