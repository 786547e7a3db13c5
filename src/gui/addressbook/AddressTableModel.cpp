/*
 * Shows the pane model's filtered contacts as a flat three-column table, reading every cell
 * straight from the pane on demand and keeping no rows of its own. Any rowsChanged from the pane
 * resets the whole model, so views query counts and cells again.
 */
#include "gui/addressbook/AddressTableModel.h"

#include <array>

#include "gui/addressbook/AddressBookPaneModel.h"
#include "gui/common/PlainToolTip.h"

namespace postwick::gui::addressbook {

namespace {

constexpr std::array<const char*, 3> kColumns{"Name", "Address", "Label"};

} // namespace

AddressTableModel::AddressTableModel(const AddressBookPaneModel& pane, QObject* parent)
    : QAbstractTableModel(parent)
    , m_pane(pane)
{
    // A full reset, because the signal says only that the lists changed, not which rows.
    connect(&pane, &AddressBookPaneModel::rowsChanged, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int AddressTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_pane.filteredCount());
}

int AddressTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(kColumns.size());
}

QVariant AddressTableModel::data(const QModelIndex& index, int role) const
{
    // Rejects stale indexes; rowCount() with no parent is the pane's filtered count.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& contact = m_pane.filteredAt(static_cast<std::size_t>(index.row()));
    if (role == IdRole) {
        return QString::fromStdString(contact.id);
    }
    if (role == Qt::ToolTipRole) {
        // The tooltip is built from the same cell's display text.
        return plainToolTip(data(index, Qt::DisplayRole));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case 0:
        return QString::fromStdString(contact.name);
    case 1:
        return QString::fromStdString(contact.addressSummary());
    case 2:
        return QString::fromStdString(contact.label);
    default:
        return {};
    }
}

QVariant AddressTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display headers have text; any other header request gets an empty value.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 ||
        section >= static_cast<int>(kColumns.size())) {
        return {};
    }
    return QString::fromLatin1(kColumns[static_cast<std::size_t>(section)]);
}

} // namespace postwick::gui::addressbook
