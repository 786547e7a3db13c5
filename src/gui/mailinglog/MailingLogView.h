#pragma once

#include <QPointer>

#include "gui/common/Page.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QTableView;

namespace postwick::gui {
class ElidedLabel;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::mailinglog {

class MailingLogModel;
class MailingLogTableModel;

// The mailing-log screen: a page of the main window and the "My Mailing Log" window. A header
// of commands, search and counts; the records; the selected record in full below.
class MailingLogView final : public Page {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailingLogView)

public:
    explicit MailingLogView(state::AppState& state, QWidget* parent = nullptr);
    ~MailingLogView() override;

    void onShown() override;
    [[nodiscard]] MailingLogModel& model() const noexcept { return *m_model; }

private:
    QPushButton* headerButton(const char* symbol, const QString& title, const char* objectName);
    void refresh();
    void showRecords();
    void showSelection();
    void showDetail();

    MailingLogModel* m_model = nullptr;
    MailingLogTableModel* m_rows = nullptr;
    QPushButton* m_reprint = nullptr;
    QPushButton* m_customs = nullptr;
    QPushButton* m_checkStatus = nullptr;
    QPushButton* m_refund = nullptr;
    QPushButton* m_copyTracking = nullptr;
    QPushButton* m_trackOnline = nullptr;
    QPushButton* m_import = nullptr;
    QPushButton* m_export = nullptr;
    ElidedLabel* m_status = nullptr;
    QLabel* m_count = nullptr;
    QLineEdit* m_search = nullptr;
    QTableView* m_table = nullptr;
    QScrollArea* m_detailArea = nullptr;
};

} // namespace postwick::gui::mailinglog
