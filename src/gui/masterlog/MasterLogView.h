#pragma once

#include "gui/common/Page.h"

class QDateEdit;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTableView;

namespace postwick::gui {
class ElidedLabel;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::masterlog {

class MasterLogModel;
class MasterLogTableModel;

// The Master Log page: the date range, refresh and row actions above the account's labels
// (or an empty state), with the status and the count and postage summary at the right.
class MasterLogView final : public Page {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MasterLogView)

public:
    explicit MasterLogView(state::AppState& state, QWidget* parent = nullptr);

    [[nodiscard]] MasterLogModel& model() const noexcept { return *m_model; }
    void onShown() override;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    [[nodiscard]] QWidget* buildHeader();
    [[nodiscard]] QWidget* buildContent();
    void showDates();
    void showEntries();
    void showSelection();
    void refresh();

    state::AppState& m_state;
    MasterLogModel* m_model;
    MasterLogTableModel* m_rows;
    QDateEdit* m_from = nullptr;
    QDateEdit* m_to = nullptr;
    QPushButton* m_refresh = nullptr;
    QProgressBar* m_spinner = nullptr;
    QPushButton* m_lastFifteen = nullptr;
    QPushButton* m_copy = nullptr;
    QPushButton* m_track = nullptr;
    QPushButton* m_export = nullptr;
    ElidedLabel* m_status = nullptr;
    QLabel* m_summary = nullptr;
    QLabel* m_truncated = nullptr;
    QStackedWidget* m_content = nullptr;
    QLabel* m_emptyText = nullptr;
    QTableView* m_table = nullptr;
};

} // namespace postwick::gui::masterlog
