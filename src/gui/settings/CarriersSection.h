#pragma once

#include <QWidget>

namespace postwick::gui::settings {

// "Carriers": the fixed overview of USPS, FedEx and DHL.
class CarriersSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarriersSection)

public:
    explicit CarriersSection(QWidget* parent = nullptr);
};

} // namespace postwick::gui::settings
