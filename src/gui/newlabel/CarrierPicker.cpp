#include "gui/newlabel/CarrierPicker.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "gui/brand/CarrierButton.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

using shipping::Carrier;

CarrierPicker::CarrierPicker(NewLabelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_usps(new brand::CarrierButton(QStringLiteral("ship_usps"), false, false, std::nullopt,
                                      [&model] { model.switchCarrier(Carrier::Usps); }))
    , m_fedex(new brand::CarrierButton(QStringLiteral("ship_fedex"), false, false, std::nullopt,
                                       [&model] { model.switchCarrier(Carrier::Fedex); }))
{
    setObjectName(QStringLiteral("carrierPickerWidget"));
    auto* dhl = new brand::CarrierButton(QStringLiteral("ship_dhl"), false, true, qt(model.dhlBadge()));
    dhl->setCarrierName(QStringLiteral("DHL"));
    dhl->setToolTip(qt(model.dhlTooltip()));
    m_usps->setObjectName(QStringLiteral("uspsCarrierButton"));
    m_fedex->setObjectName(QStringLiteral("fedexCarrierButton"));
    dhl->setObjectName(QStringLiteral("dhlCarrierButton"));

    auto* title = plainLabel(QStringLiteral("Carrier:"), Theme::body(QFont::Bold));
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(title, 0, Qt::AlignVCenter);
    row->addWidget(m_usps, 0, Qt::AlignVCenter);
    row->addWidget(m_fedex, 0, Qt::AlignVCenter);
    row->addWidget(dhl, 0, Qt::AlignVCenter);
    row->addStretch(1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(row);

    connect(&m_model, &NewLabelModel::carrierChanged, this, &CarrierPicker::showCarrier);
    showCarrier();
}

void CarrierPicker::showCarrier()
{
    m_usps->setSelected(m_model.carrier() == Carrier::Usps);
    m_fedex->setSelected(m_model.carrier() == Carrier::Fedex);
}

} // namespace postwick::gui::newlabel
