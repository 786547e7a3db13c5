#pragma once

#include "gui/newlabel/PullDownPicker.h"

namespace postwick::gui::newlabel {

class NewLabelModel;

// The packaging pull-down of the package section.
class MailpiecePicker final : public PullDownPicker {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailpiecePicker)

public:
    explicit MailpiecePicker(NewLabelModel& model, QWidget* parent = nullptr);
    ~MailpiecePicker() override = default;

private:
    NewLabelModel& m_model;
};

} // namespace postwick::gui::newlabel
