#pragma once

#include <QWidget>

namespace postwick::gui::brand {
class CarrierButton;
}

namespace postwick::gui::newlabel {

class NewLabelModel;

// The carrier row at the top of the form: a tile per carrier, the chosen one outlined.
class CarrierPicker final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CarrierPicker)

public:
    explicit CarrierPicker(NewLabelModel& model, QWidget* parent = nullptr);
    ~CarrierPicker() override = default;

private:
    void showCarrier();

    NewLabelModel& m_model;
    brand::CarrierButton* m_usps;
    brand::CarrierButton* m_fedex;
};

} // namespace postwick::gui::newlabel
