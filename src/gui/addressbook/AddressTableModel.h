#pragma once

#include <QAbstractTableModel>

namespace postwick::gui::addressbook {

class AddressBookPaneModel;

// The pane's search results as table rows: "Name", "Address" (the one-line summary), "Label".
class AddressTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AddressTableModel)

public:
    // The contact's id, for the selection.
    static constexpr int IdRole = Qt::UserRole + 1;

    explicit AddressTableModel(const AddressBookPaneModel& pane, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role = Qt::DisplayRole) const override;

private:
    const AddressBookPaneModel& m_pane;
};

} // namespace postwick::gui::addressbook
