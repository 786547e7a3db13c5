#pragma once

#include <vector>

#include <QAbstractListModel>

#include "core/shipping/ShippoRate.h"

namespace postwick::gui::newlabel {

// The listed rates as rows: the service name as the display text, the transit line, the
// price and the rate's id under roles of their own.
class RateListModel final : public QAbstractListModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RateListModel)

public:
    enum Role { TransitRole = Qt::UserRole + 1, PriceRole, RateIdRole };

    explicit RateListModel(QObject* parent = nullptr);
    ~RateListModel() override = default;

    void setRates(const std::vector<shipping::ShippoRate>& rates);
    // The row of the rate with that id, or -1.
    [[nodiscard]] int rowOf(const QString& rateId) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<shipping::ShippoRate> m_rates;
};

} // namespace postwick::gui::newlabel
