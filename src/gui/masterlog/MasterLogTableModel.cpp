/*
 * Presents a list of MasterEntry values as six columns, one row per entry in stored order.
 * setEntries replaces the whole list inside a model reset. data answers display, tooltip, colour,
 * font and alignment. It also answers two extra roles: TestRole, only in the Date/Time column,
 * which the date delegate reads, and IdRole, the entry's id in every column. rowOf maps an id back
 * to its row.
 */
#include "gui/masterlog/MasterLogTableModel.h"

#include <array>
#include <utility>

#include "core/logs/MasterLogText.h"
#include "gui/common/PlainToolTip.h"
#include "gui/common/Theme.h"

namespace postwick::gui::masterlog {

namespace {

// Indexed by column number, so the order must follow the column constants from DateTime to Status.
constexpr std::array<const char*, MasterLogTableModel::ColumnCount> titles{"Date/Time", "Recipient",   "Service",
                                                                           "Postage",   "Tracking ID", "Status"};

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

MasterLogTableModel::MasterLogTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void MasterLogTableModel::setEntries(std::vector<shipping::MasterEntry> entries)
{
    beginResetModel();
    m_entries = std::move(entries);
    endResetModel();
}

// A linear scan; it returns -1 when no entry has the id, as for a selection missing from a newly
// loaded list.
int MasterLogTableModel::rowOf(const std::string& id) const
{
    for (std::size_t row = 0; row < m_entries.size(); ++row) {
        if (m_entries[row].id == id) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

int MasterLogTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: a valid parent never has children.
    return parent.isValid() ? 0 : static_cast<int>(m_entries.size());
}

int MasterLogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant MasterLogTableModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end, or an invalid index, give an empty value for every role.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& entry = m_entries[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::ToolTipRole:
        // The tooltip is the same cell's display text, passed through plainToolTip.
        return plainToolTip(data(index, Qt::DisplayRole));
    case Qt::DisplayRole:
        switch (index.column()) {
        case DateTime:
            return qs(logs::tableDate(entry.date));
        case Recipient:
            return qs(logs::tableRecipient(entry));
        case Service:
            return qs(entry.service);
        case Postage:
            return qs(logs::tablePostage(entry.amount));
        case Tracking:
            return qs(entry.tracking);
        case Status:
            return qs(entry.statusDisplay());
        default:
            return {};
        }
    case Qt::ForegroundRole:
        // A finished label in the palette's own text colour; anything else stands out.
        if (index.column() == Status && !logs::isSuccess(entry)) {
            return Theme::orange();
        }
        return {};
    case Qt::FontRole:
        switch (index.column()) {
        case DateTime:
            // A size smaller: the fixed column holds the badge and the longest date and time.
            return Theme::sized(11);
        case Postage:
            return Theme::tabularDigits(Theme::callout());
        default:
            return Theme::callout();
        }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    case TestRole:
        // Valid only in the Date/Time column; in every other column it is an empty QVariant.
        return index.column() == DateTime ? QVariant(entry.test) : QVariant();
    case IdRole:
        return qs(entry.id);
    default:
        return {};
    }
}

QVariant MasterLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Titles are given only for horizontal display; everything else falls back to the base class.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount) {
        return QString::fromLatin1(titles[static_cast<std::size_t>(section)]);
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace postwick::gui::masterlog
