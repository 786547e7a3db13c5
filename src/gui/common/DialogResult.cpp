#include "gui/common/DialogResult.h"

#include <coroutine>
#include <memory>
#include <utility>

#include <QDialog>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

namespace postwick::gui {

namespace {

// Waits on a receiver of its own: QCoro's signal wait resumes through a queued call on the
// dialog itself, which is dropped when the dialog is destroyed first, and the wait then
// never ends. Movable, as the task moves what it awaits; the state stays in place.
class FinishAwaiter final {
public:
    explicit FinishAwaiter(QDialog* dialog)
        : m_state(std::make_unique<State>())
    {
        m_state->dialog = dialog;
    }

    [[nodiscard]] bool await_ready() const noexcept { return m_state->dialog.isNull(); }

    void await_suspend(std::coroutine_handle<> waiting)
    {
        State* state = m_state.get();
        auto settle = [state, waiting](std::optional<int> result) {
            if (state->settled) {
                return;
            }
            state->settled = true;
            state->result = result;
            QMetaObject::invokeMethod(
                &state->receiver, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        };
        QObject::connect(state->dialog, &QDialog::finished, &state->receiver, [settle](int result) { settle(result); });
        QObject::connect(state->dialog, &QObject::destroyed, &state->receiver, [settle] { settle(std::nullopt); });
        state->dialog->open();
    }

    [[nodiscard]] std::optional<int> await_resume() const noexcept { return m_state->result; }

private:
    struct State {
        QPointer<QDialog> dialog;
        QObject receiver;
        std::optional<int> result;
        bool settled = false;
    };
    std::unique_ptr<State> m_state;
};

} // namespace

QCoro::Task<std::optional<int>> dialogResult(QDialog* dialog)
{
    FinishAwaiter finish(dialog);
    co_return co_await std::move(finish);
}

} // namespace postwick::gui
