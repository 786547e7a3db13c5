#include "gui/common/AsyncPrompter.h"

#include <coroutine>
#include <memory>
#include <utility>

namespace postwick::gui {
namespace {

struct AnswerState {
    int button = 0;
    bool answered = false;
    bool suspended = false;
    std::coroutine_handle<> waiting;
};

// Resumes the awaiting coroutine once with the button index; a prompter may answer inside
// show() (a test's) or later from the event loop.
class AlertAnswer final {
public:
    AlertAnswer(platform::Prompter& prompter, platform::Alert alert)
        : m_prompter(prompter)
        , m_alert(std::move(alert))
        , m_state(std::make_shared<AnswerState>())
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> waiting)
    {
        m_state->waiting = waiting;
        m_prompter.show(m_alert, [state = m_state](int button) {
            if (state->answered) {
                return;
            }
            state->button = button;
            state->answered = true;
            if (state->suspended) {
                state->suspended = false;
                state->waiting.resume();
            }
        });
        if (m_state->answered) {
            return false;
        }
        m_state->suspended = true;
        return true;
    }

    [[nodiscard]] int await_resume() const noexcept { return m_state->button; }

private:
    platform::Prompter& m_prompter;
    platform::Alert m_alert;
    std::shared_ptr<AnswerState> m_state;
};

} // namespace

AsyncPrompter::AsyncPrompter(platform::Prompter& prompter)
    : m_prompter(prompter)
{
}

QCoro::Task<int> AsyncPrompter::ask(platform::Alert alert) const
{
    // Named: g++ 12 destroys the members of an awaitable temporary in a co_await expression twice.
    AlertAnswer answer(m_prompter, std::move(alert));
    co_return co_await answer;
}

} // namespace postwick::gui
