#pragma once

#include <QWidget>

namespace postwick::gui::newlabel {

class NewLabelModel;

// "Optional Details (local log only)": the description and reference kept in the mailing log.
class OptionalSection final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OptionalSection)

public:
    explicit OptionalSection(NewLabelModel& model, QWidget* parent = nullptr);
    ~OptionalSection() override = default;
};

} // namespace postwick::gui::newlabel
