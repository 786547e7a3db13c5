#pragma once

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace postwick::gui {

namespace detail {

template <typename T>
struct BackgroundState {
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct BackgroundState<void> {
    std::exception_ptr error;
};

// Runs the work on the global thread pool and resumes the awaiting coroutine on the main
// thread. The worker keeps the work's own exception: QtConcurrent would replace it with a
// QUnhandledException and lose its type and text.
template <typename T, typename Work>
class BackgroundAwaitable final {
public:
    explicit BackgroundAwaitable(Work work)
        : m_work(std::move(work))
        , m_state(std::make_shared<BackgroundState<T>>())
    {
    }

    [[nodiscard]] bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> awaiting)
    {
        QThreadPool::globalInstance()->start(
            [work = std::make_shared<Work>(std::move(m_work)), state = m_state, awaiting]() mutable {
                try {
                    if constexpr (std::is_void_v<T>) {
                        std::invoke(*work);
                    }
                    else {
                        state->value.emplace(std::invoke(*work));
                    }
                }
                catch (...) {
                    state->error = std::current_exception();
                }
                // Release what the work captured here rather than on the main thread later.
                work.reset();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [awaiting] { awaiting.resume(); }, Qt::QueuedConnection);
            });
    }

    T await_resume()
    {
        if (m_state->error) {
            std::rethrow_exception(m_state->error);
        }
        if constexpr (!std::is_void_v<T>) {
            return std::move(*m_state->value);
        }
    }

private:
    Work m_work;
    std::shared_ptr<BackgroundState<T>> m_state;
};

} // namespace detail

// co_await inBackground([=] { return client.rates(request); }) runs the callable on the
// global QThreadPool, resumes on the main thread with its result (or nothing, for void),
// and rethrows the exception the callable threw, with its own type and text. The callable
// is copied (or moved) to the worker: capture by value what it needs.
//
// g++ 12 destroys a lambda temporary written inside a co_await expression twice when its
// captures need destroying (a std::string, a shared_ptr, a record): such a callable must
// be named first and passed by name:
//     auto work = [=] { return client.rates(request); };
//     const auto rates = co_await inBackground(work);
// A temporary that captures only pointers, references and numbers is safe and accepted.
// The same fault hits any other awaitable temporary with members to destroy
// (co_await task(Record{...})): name such values before the co_await as well.
template <typename Work>
[[nodiscard]] auto inBackground(Work&& work)
{
    using Callable = std::decay_t<Work>;
    using Result = std::invoke_result_t<Callable&>;
    static_assert(!std::is_reference_v<Result>, "return a value from background work, not a reference");
#if defined(__GNUC__) && !defined(__clang__)
    static_assert(std::is_lvalue_reference_v<Work> || std::is_trivially_copyable_v<Callable>,
                  "g++ destroys the captures of a lambda temporary in a co_await expression twice: "
                  "name the callable (auto work = [=] {...};) and pass it by name");
#endif
    return detail::BackgroundAwaitable<Result, Callable>(std::forward<Work>(work));
}

} // namespace postwick::gui
