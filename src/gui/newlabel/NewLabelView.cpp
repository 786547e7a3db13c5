#include "gui/newlabel/NewLabelView.h"

namespace postwick::gui::newlabel {

NewLabelView::NewLabelView(shell::AppState& state, QWidget* parent)
    : Page(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("newLabelPage"));
}

} // namespace postwick::gui::newlabel
