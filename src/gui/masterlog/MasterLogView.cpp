#include "gui/masterlog/MasterLogView.h"

namespace postwick::gui::masterlog {

MasterLogView::MasterLogView(shell::AppState& state, QWidget* parent)
    : Page(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("masterLogPage"));
}

} // namespace postwick::gui::masterlog
