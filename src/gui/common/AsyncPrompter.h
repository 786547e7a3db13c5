#pragma once

#include <QCoro/QCoroTask>

#include "core/platform/Prompter.h"

namespace postwick::gui {

// Alerts a workflow waits for: co_await ask(alert) resumes with the index of the button
// pressed, once the alert is closed. Escape, or closing an alert of several buttons, gives
// 0, the first button.
class AsyncPrompter final {
public:
    explicit AsyncPrompter(platform::Prompter& prompter);

    [[nodiscard]] QCoro::Task<int> ask(platform::Alert alert) const;

private:
    platform::Prompter& m_prompter;
};

} // namespace postwick::gui
