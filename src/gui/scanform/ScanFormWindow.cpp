#include "gui/scanform/ScanFormWindow.h"

namespace postwick::gui::scanform {

ScanFormWindow::ScanFormWindow(shell::AppState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("scanFormWindow"));
}

} // namespace postwick::gui::scanform
