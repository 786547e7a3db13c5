#pragma once

#include <cstddef>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include <QObject>
#include <QPointer>
#include <QString>

#include "core/contacts/AddressFilter.h"
#include "core/platform/Settings.h"
#include "core/stores/MergeResult.h"
#include "core/stores/PostalContact.h"

class QWidget;

namespace postwick::gui::state {
class AppState;
}

namespace postwick::gui::addressbook {

// The state and actions of one address-book pane (the New Label sidebar's or the Address
// Book window's): its own copy of the stored addresses, the search, the selected id, the
// status line and the imports. The selection is an id, kept across reloads and searches;
// only a change of it hands the address to the New Label screen. Main thread only.
class AddressBookPaneModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressBookPaneModel)
    Q_PROPERTY(QString mode READ mode WRITE setMode NOTIFY modeChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool importing READ importing NOTIFY importingChanged)

public:
    static constexpr const char* modeKey = "addressbook.mode";
    static constexpr const char* bookMode = "endicia";
    static constexpr const char* invoiceMode = "quillon";

    // What the pane shows under its search field.
    enum class Content { EmptyState, ImportProgress, Table };

    AddressBookPaneModel(state::AppState& state, bool bookOnly, QObject* parent = nullptr);
    ~AddressBookPaneModel() override;

    [[nodiscard]] bool bookOnly() const noexcept { return m_bookOnly; }
    // The setting shared by every pane; "endicia" when absent.
    [[nodiscard]] const QString& mode() const noexcept { return m_mode; }
    void setMode(const QString& mode);
    // The sidebar shows the invoice pane in place of the book.
    [[nodiscard]] bool showsInvoicePane() const;

    [[nodiscard]] const QString& query() const noexcept { return m_query; }
    void setQuery(const QString& query);
    [[nodiscard]] const QString& status() const noexcept { return m_status; }
    [[nodiscard]] bool importing() const noexcept { return m_importing; }
    [[nodiscard]] Content content() const;

    // Every stored address as last loaded, and those the search shows, in store order.
    [[nodiscard]] const std::vector<stores::PostalContact>& all() const noexcept { return m_all; }
    [[nodiscard]] std::size_t filteredCount() const noexcept { return m_filtered.size(); }
    [[nodiscard]] const stores::PostalContact& filteredAt(std::size_t row) const { return m_all[m_filtered[row]]; }
    // The row of the search's list that holds the id, if shown.
    [[nodiscard]] std::optional<std::size_t> filteredRowOf(const std::string& id) const;

    [[nodiscard]] const std::optional<std::string>& selection() const noexcept { return m_selection; }
    // A new id fills the New Label recipient when the search shows that address; the same id
    // again does nothing.
    void select(const std::optional<std::string>& id);

    // Reloads every stored address; the first load of a non-empty book sets "<n> addresses".
    // A book that cannot be read loads as empty, with the reason in the status and the error log.
    void reload();

    // The address being created or edited, while the edit sheet is up.
    [[nodiscard]] const std::optional<stores::PostalContact>& editSheet() const noexcept { return m_editSheet; }
    void newAddress();
    // Edits the selected address when the search shows it.
    void editSelected();
    // Stores the sheet's address. On failure the status and the error log say why, and the
    // text is returned for the sheet, which stays open.
    [[nodiscard]] std::optional<QString> save(const stores::PostalContact& contact);
    void closeSheet();
    // Deletes the selected address, shown or not; no confirmation.
    void deleteSelected();

    // The imports; the dialogs open over `dialogParent`'s window.
    QCoro::Task<> importEndicia(QWidget* dialogParent);
    QCoro::Task<> importVCard(QWidget* dialogParent);
    QCoro::Task<> importAppleContacts();

Q_SIGNALS:
    void modeChanged();
    void queryChanged();
    void statusChanged();
    void importingChanged();
    void selectionChanged();
    // all() or the search's list changed: views reset.
    void rowsChanged();
    void editSheetChanged();

private:
    void setStatus(const QString& status);
    void setImporting(bool importing);
    void refilter();
    // reload(); false when the book could not be read (already shown and logged).
    [[nodiscard]] bool load();
    void finishImport(const stores::MergeResult& result);
    // Merges a finished read into the store (also once the pane is gone) and reports it.
    static void mergeImport(state::AppState& state, const QPointer<AddressBookPaneModel>& pane,
                            const std::vector<stores::PostalContact>& contacts, const char* context);

    // Ends a vCard or contacts import: merges what was read, or shows and logs why it failed
    // (a time-out with its own text when given).
    static void finishRead(state::AppState& state, const QPointer<AddressBookPaneModel>& pane,
                           const std::optional<std::vector<stores::PostalContact>>& contacts,
                           const std::exception_ptr& failure, const char* context, const QString& timeoutText);

    state::AppState& m_state;
    bool m_bookOnly;
    QString m_mode;
    QString m_query;
    QString m_status;
    bool m_importing = false;
    std::vector<stores::PostalContact> m_all;
    contacts::AddressFilter m_filter;
    std::vector<std::size_t> m_filtered;
    std::optional<std::string> m_selection;
    std::optional<stores::PostalContact> m_editSheet;
    platform::Settings::ObserverId m_settingsObserver = 0;
};

} // namespace postwick::gui::addressbook
