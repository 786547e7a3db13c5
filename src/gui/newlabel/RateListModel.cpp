/*
 * Holds a copy of the rates and exposes each one as a row of a flat list. Rate fields are turned
 * into strings through the label helpers only when a view asks for a role. setRates replaces the
 * whole list with a model reset, and rowOf finds a rate by its object id.
 */
#include "gui/newlabel/RateListModel.h"

#include "core/label/SectionTexts.h"

namespace postwick::gui::newlabel {

RateListModel::RateListModel(QObject* parent)
    : QAbstractListModel(parent)
{
}

void RateListModel::setRates(const std::vector<shipping::ShippoRate>& rates)
{
    // The reset tells attached views that every row has changed, so their current rows and
    // selection no longer apply.
    beginResetModel();
    m_rates = rates;
    endResetModel();
}

int RateListModel::rowOf(const QString& rateId) const
{
    // A linear scan; if ids repeat, the first matching row wins.
    for (std::size_t row = 0; row < m_rates.size(); ++row) {
        if (QString::fromStdString(m_rates[row].objectId) == rateId) {
            return static_cast<int>(row);
        }
    }
    return -1;
}

int RateListModel::rowCount(const QModelIndex& parent) const
{
    // A list has only top-level rows, so a valid parent has none.
    return parent.isValid() ? 0 : static_cast<int>(m_rates.size());
}

QVariant RateListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= rowCount()) {
        return {};
    }
    const shipping::ShippoRate& rate = m_rates[static_cast<std::size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        return QString::fromStdString(label::rateServiceName(rate));
    case TransitRole:
        // Without a transit line this role gives an invalid QVariant; RateRowDelegate checks
        // isValid to choose between one and two lines.
        if (const auto transit = label::rateTransitLine(rate)) {
            return QString::fromStdString(*transit);
        }
        return {};
    case PriceRole:
        return QString::fromStdString(label::ratePrice(rate));
    case RateIdRole:
        return QString::fromStdString(rate.objectId);
    default:
        return {};
    }
}

} // namespace postwick::gui::newlabel
