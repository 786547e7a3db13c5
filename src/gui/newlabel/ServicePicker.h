#pragma once

#include "gui/newlabel/PullDownPicker.h"

namespace postwick::gui::newlabel {

class NewLabelModel;

// The extra-service pull-down of the services section.
class ServicePicker final : public PullDownPicker {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ServicePicker)

public:
    explicit ServicePicker(NewLabelModel& model, QWidget* parent = nullptr);
    ~ServicePicker() override = default;

private:
    NewLabelModel& m_model;
};

} // namespace postwick::gui::newlabel
