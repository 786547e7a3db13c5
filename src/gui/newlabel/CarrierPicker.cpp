/*
 * Shows the carrier tiles of the new-label form and keeps their outline in step with
 * NewLabelModel's carrier. A click on the USPS or FedEx tile asks the model to switch carrier;
 * carrierChanged then calls showCarrier, which marks the matching tile.
 */
#include "gui/newlabel/CarrierPicker.h"

#include <QVBoxLayout>

#include "gui/brand/CarrierButton.h"
#include "gui/common/FlowLayout.h"
#include "gui/newlabel/NewLabelModel.h"
#include "gui/newlabel/SectionKit.h"

namespace postwick::gui::newlabel {

using shipping::Carrier;

// The click callbacks hold the model by reference, so the model has to outlive these buttons.
CarrierPicker::CarrierPicker(NewLabelModel& model, QWidget* parent)
    : QWidget(parent)
    , m_model(model)
    , m_usps(new brand::CarrierButton(QStringLiteral("ship_usps"), false, false, std::nullopt,
                                      [&model] { model.switchCarrier(Carrier::Usps); }))
    , m_fedex(new brand::CarrierButton(QStringLiteral("ship_fedex"), false, false, std::nullopt,
                                       [&model] { model.switchCarrier(Carrier::Fedex); }))
{
    setObjectName(QStringLiteral("carrierPickerWidget"));
    // The DHL tile gets no click action here, only the model's badge and tooltip, and showCarrier
    // never marks it.
    auto* dhl = new brand::CarrierButton(QStringLiteral("ship_dhl"), false, true, qt(model.dhlBadge()));
    dhl->setCarrierName(QStringLiteral("DHL"));
    dhl->setToolTip(qt(model.dhlTooltip()));
    m_usps->setObjectName(QStringLiteral("uspsCarrierButton"));
    m_fedex->setObjectName(QStringLiteral("fedexCarrierButton"));
    dhl->setObjectName(QStringLiteral("dhlCarrierButton"));

    auto* title = plainLabel(QStringLiteral("Carrier:"), Theme::body(QFont::Bold));
    // A fixed size keeps the FlowLayout from squeezing the title.
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);

    // In a narrow column the tiles narrow, and a tile that still has no room (a long badge)
    // goes on below.
    auto* row = new FlowLayout(12, 6);
    row->addWidget(title);
    row->addWidget(m_usps);
    row->addWidget(m_fedex);
    row->addWidget(dhl);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addLayout(row);

    connect(&m_model, &NewLabelModel::carrierChanged, this, &CarrierPicker::showCarrier);
    showCarrier();
}

void CarrierPicker::showCarrier()
{
    // Usps or Fedex marks one tile; any other carrier value leaves both unmarked.
    m_usps->setSelected(m_model.carrier() == Carrier::Usps);
    m_fedex->setSelected(m_model.carrier() == Carrier::Fedex);
}

} // namespace postwick::gui::newlabel
