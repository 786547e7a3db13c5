#include "gui/mailinglog/MailingLogView.h"

namespace postwick::gui::mailinglog {

MailingLogView::MailingLogView(shell::AppState& state, QWidget* parent)
    : Page(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("mailingLogPage"));
}

} // namespace postwick::gui::mailinglog
