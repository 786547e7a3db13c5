#pragma once

#include "gui/common/Page.h"

namespace postwick::gui::shell {
class AppState;
}

namespace postwick::gui::mailinglog {

// The mailing-log screen: a page of the main window and the "My Mailing Log" window.
class MailingLogView final : public Page {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MailingLogView)

public:
    explicit MailingLogView(shell::AppState& state, QWidget* parent = nullptr);

private:
    shell::AppState& m_state;
};

} // namespace postwick::gui::mailinglog
