#pragma once

#include "gui/common/Page.h"

namespace postwick::gui::shell {
class AppState;
}

namespace postwick::gui::newlabel {

// The New Label page.
class NewLabelView final : public Page {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NewLabelView)

public:
    explicit NewLabelView(shell::AppState& state, QWidget* parent = nullptr);

private:
    shell::AppState& m_state;
};

} // namespace postwick::gui::newlabel
