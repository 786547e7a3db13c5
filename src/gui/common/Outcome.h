#pragma once

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/contacts/BlockingWork.h"
#include "core/platform/WorkOutcome.h"

namespace postwick::gui {

namespace detail {

// Suspends the coroutine until a core operation calls back (on the main queue) with its
// outcome, then returns the value or rethrows the operation's own exception.
template <typename T, typename Start>
class OutcomeAwaitable final {
public:
    explicit OutcomeAwaitable(Start start)
        : m_start(std::move(start))
        , m_outcome(std::make_shared<std::optional<platform::WorkOutcome<T>>>())
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        m_start(std::function<void(platform::WorkOutcome<T>)>(
            [outcome = m_outcome, awaiting](platform::WorkOutcome<T> delivered) {
                outcome->emplace(std::move(delivered));
                awaiting.resume();
            }));
    }

    T await_resume() { return (*m_outcome)->take(); }

private:
    Start m_start;
    std::shared_ptr<std::optional<platform::WorkOutcome<T>>> m_outcome;
};

template <typename Callable>
constexpr void requireNamedCallable()
{
#if defined(__GNUC__) && !defined(__clang__)
    // The same g++ 12 fault as with inBackground (see Background.h).
    static_assert(std::is_lvalue_reference_v<Callable> || std::is_trivially_copyable_v<std::decay_t<Callable>>,
                  "g++ destroys the captures of a lambda temporary in a co_await expression twice: "
                  "name the callable (auto start = [=] {...};) and pass it by name");
#endif
}

} // namespace detail

// co_await awaitOutcome<T>(start): start(done) begins a core operation that calls done once,
// on the main queue, with a platform::WorkOutcome<T>; the coroutine resumes there with the
// value, or with the operation's own exception (type and text). A capturing callable must be
// named first, as with inBackground.
template <typename T, typename Start>
[[nodiscard]] auto awaitOutcome(Start&& start)
{
    detail::requireNamedCallable<Start>();
    return detail::OutcomeAwaitable<T, std::decay_t<Start>>(std::forward<Start>(start));
}

// co_await blockingWork(scheduler, gate, limit, work): contacts::blockingWork awaited. The
// work runs on a thread of its own; the coroutine resumes on the main queue with its value,
// its own exception, or AddressLoadTimeout after the limit. Name a capturing work first.
template <typename Work>
[[nodiscard]] auto blockingWork(platform::OneShotScheduler& scheduler, const contacts::OutcomeGate& gate,
                                std::chrono::steady_clock::duration limit, Work&& work)
{
    detail::requireNamedCallable<Work>();
    using Result = std::invoke_result_t<std::decay_t<Work>&>;
    auto start = [&scheduler, gate, limit, work = std::decay_t<Work>(std::forward<Work>(work))](
                     std::function<void(platform::WorkOutcome<Result>)> done) mutable {
        contacts::blockingWork(scheduler, gate, limit, std::move(work), std::move(done));
    };
    return detail::OutcomeAwaitable<Result, decltype(start)>(std::move(start));
}

} // namespace postwick::gui
