#pragma once

#include <exception>
#include <utility>
#include <variant>

namespace postwick::platform {

// How a piece of asynchronous work ended: its value or the exception it threw.
template <typename T>
class WorkOutcome final {
public:
    explicit WorkOutcome(T value)
        : m_state(std::in_place_index<0>, std::move(value))
    {
    }
    explicit WorkOutcome(std::exception_ptr error)
        : m_state(std::in_place_index<1>, std::move(error))
    {
    }

    [[nodiscard]] bool hasValue() const noexcept { return m_state.index() == 0; }
    // The value, or the work's own exception rethrown.
    [[nodiscard]] T take()
    {
        if (m_state.index() == 1) {
            std::rethrow_exception(std::get<1>(m_state));
        }
        return std::move(std::get<0>(m_state));
    }
    [[nodiscard]] const std::exception_ptr& error() const
    {
        static const std::exception_ptr none;
        return m_state.index() == 1 ? std::get<1>(m_state) : none;
    }

private:
    std::variant<T, std::exception_ptr> m_state;
};

} // namespace postwick::platform
