#pragma once

#include <QPointer>
#include <QWidget>

class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QShowEvent;
class QStackedWidget;
class QTableView;
class QToolButton;

namespace postwick::gui {
class ElidedLabel;
}

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::addressbook {

class AddressBookPaneModel;
class AddressEditSheet;
class AddressTableModel;

// The address book: search, table, new / edit / delete, the imports, and the hand-off of a
// selected address to the New Label screen. In the New Label sidebar a picker above it
// switches to the invoice pane ("quillon" mode); in the Address Book window (bookOnly) it is
// always the book. Reloads each time it is shown.
class AddressBookPane final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressBookPane)

public:
    explicit AddressBookPane(state::AppState& state, bool bookOnly = false, QWidget* parent = nullptr);
    ~AddressBookPane() override;

    [[nodiscard]] AddressBookPaneModel& model() const noexcept { return *m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makePicker();
    QWidget* makeBook();
    QWidget* makeSearchRow();
    QWidget* makeEmptyState();
    QWidget* makeImportProgress();
    QWidget* makeBottomBar();
    QMenu* makeImportMenu(QWidget* parent);

    void showMode();
    void showContent();
    void showStatus();
    void showSelection();
    void restoreTableSelection();
    void tableSelectionChanged();
    void openSheet();

    AddressBookPaneModel* m_model;
    AddressTableModel* m_tableModel;
    QPushButton* m_endiciaMode = nullptr;
    QPushButton* m_quillonMode = nullptr;
    QButtonGroup* m_modeGroup = nullptr;
    QStackedWidget* m_sidebar = nullptr;
    QWidget* m_invoiceSlot = nullptr;
    QLineEdit* m_search = nullptr;
    QToolButton* m_clearSearch = nullptr;
    QStackedWidget* m_content = nullptr;
    QWidget* m_emptyState = nullptr;
    QWidget* m_progress = nullptr;
    QLabel* m_progressStatus = nullptr;
    QTableView* m_table = nullptr;
    QToolButton* m_edit = nullptr;
    QToolButton* m_delete = nullptr;
    QToolButton* m_import = nullptr;
    QToolButton* m_importBook = nullptr;
    ElidedLabel* m_status = nullptr;
    QPointer<AddressEditSheet> m_sheet;
    bool m_restoring = false;
};

} // namespace postwick::gui::addressbook
