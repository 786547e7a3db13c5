/*
 * Presents the MailingLogModel's rows as a read-only Qt table. The row count comes from the
 * model's records, the date column from its preformatted dates, and the other columns from record
 * fields, some formatted through logs helpers. It keeps no copy of the rows, and reset() only
 * begins and ends a model reset, so attached views re-read everything.
 */
#include "gui/mailinglog/MailingLogTableModel.h"

#include <array>

#include "core/logs/MailingLogTexts.h"
#include "core/logs/MasterLogText.h"
#include "gui/common/PlainToolTip.h"
#include "gui/common/Theme.h"
#include "gui/mailinglog/MailingLogModel.h"

namespace postwick::gui::mailinglog {

namespace {

// Sized by columns; the titles must follow the column order that data() switches on.
const std::array<const char*, MailingLogTableModel::columns> kTitles{
    "Date/Time", "Type", "Postage", "Recipient", "Services", "Tracking ID", "Weight", "Balance", "Description", "Ref #",
};

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

MailingLogTableModel::MailingLogTableModel(const MailingLogModel& model, QObject* parent)
    : QAbstractTableModel(parent)
    , m_model(model)
{
}

int MailingLogTableModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: any valid parent has no children.
    return parent.isValid() ? 0 : static_cast<int>(m_model.records().size());
}

int MailingLogTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant MailingLogTableModel::data(const QModelIndex& index, int role) const
{
    // Rows past the end are guarded, since the records can change before views are reset.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const auto& record = m_model.records()[static_cast<std::size_t>(index.row())];
    // The postage column uses digits of equal width, so amounts line up.
    if (role == Qt::FontRole && index.column() == 2) {
        return Theme::tabularDigits(Theme::body());
    }
    if (role == Qt::ToolTipRole) {
        // The tooltip repeats the cell's display text through plainToolTip.
        return plainToolTip(data(index, Qt::DisplayRole));
    }
    if (role != Qt::DisplayRole) {
        return {};
    }
    switch (index.column()) {
    case dateColumn:
        // value() gives an empty string if the dates lag behind the rows.
        return m_model.dates().value(index.row());
    case 1:
        return qs(logs::typeText(record));
    case 2:
        return qs(logs::tablePostage(record.postage));
    case 3:
        return qs(record.recipient);
    case 4:
        return qs(record.services);
    case 5:
        return qs(record.tracking);
    case 6:
        return qs(record.weight);
    case 7:
        return qs(record.balance);
    case 8:
        return qs(record.descriptionText);
    case 9:
        return qs(record.reference);
    default:
        return {};
    }
}

QVariant MailingLogTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal display titles are given; rows have no header text.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columns) {
        return {};
    }
    return QString::fromUtf8(kTitles[static_cast<std::size_t>(section)]);
}

void MailingLogTableModel::reset()
{
    beginResetModel();
    endResetModel();
}

} // namespace postwick::gui::mailinglog
