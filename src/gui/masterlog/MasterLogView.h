#pragma once

#include "gui/common/Page.h"

namespace postwick::gui::shell {
class AppState;
}

namespace postwick::gui::masterlog {

// The Master Log page.
class MasterLogView final : public Page {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MasterLogView)

public:
    explicit MasterLogView(shell::AppState& state, QWidget* parent = nullptr);

private:
    shell::AppState& m_state;
};

} // namespace postwick::gui::masterlog
