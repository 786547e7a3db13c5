#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "core/shipping/MasterEntry.h"

namespace postwick::gui::masterlog {

// The master log's rows as the table shows them: Date/Time, Recipient, Service, Postage,
// Tracking ID and Status. Every text is plain.
class MasterLogTableModel final : public QAbstractTableModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MasterLogTableModel)

public:
    enum Column { DateTime, Recipient, Service, Postage, Tracking, Status, ColumnCount };
    // Bool of the Date/Time cell: the label was bought with a test key.
    static constexpr int TestRole = Qt::UserRole + 1;
    // The row's entry id, any column.
    static constexpr int IdRole = Qt::UserRole + 2;

    explicit MasterLogTableModel(QObject* parent = nullptr);

    void setEntries(std::vector<shipping::MasterEntry> entries);
    // The row of the entry with that id, or -1.
    [[nodiscard]] int rowOf(const std::string& id) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<shipping::MasterEntry> m_entries;
};

} // namespace postwick::gui::masterlog
