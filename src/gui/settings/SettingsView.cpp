#include "gui/settings/SettingsView.h"

namespace postwick::gui::settings {

SettingsView::SettingsView(shell::AppState& state, QWidget* parent)
    : Page(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("settingsPage"));
}

} // namespace postwick::gui::settings
