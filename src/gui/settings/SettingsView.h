#pragma once

#include "gui/common/Page.h"

namespace postwick::gui::shell {
class AppState;
}

namespace postwick::gui::settings {

// The Settings page.
class SettingsView final : public Page {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SettingsView)

public:
    explicit SettingsView(shell::AppState& state, QWidget* parent = nullptr);

private:
    shell::AppState& m_state;
};

} // namespace postwick::gui::settings
