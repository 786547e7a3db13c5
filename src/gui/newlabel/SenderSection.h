/*
 * Declares the From section widget, which keeps references to the model and the application state
 * it is given and rebuilds its profile list and address summary from their signals.
 */
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::newlabel {

class NewLabelModel;

// "From": the return-address profile and a summary of its address.
class SenderSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SenderSection)

public:
    SenderSection(NewLabelModel& model, state::AppState& state, QWidget* parent = nullptr);
    ~SenderSection() override = default;

private:
    void showProfiles();
    void showSummary();

    NewLabelModel& m_model;
    state::AppState& m_state;
    QComboBox* m_profiles;
    QLabel* m_name;
    QLabel* m_line;
    QLabel* m_missing;
};

} // namespace postwick::gui::newlabel
