#pragma once

#include <algorithm>
#include <chrono>

#include <QDeadlineTimer>

namespace postwick::gui::portal {

// The limit of a portal road or wait, counted from when it was set on the monotonic clock: each
// step is handed what is left of it, so the steps together never outlast it.
class PortalDeadline final {
public:
    explicit PortalDeadline(std::chrono::milliseconds limit)
        : m_timer(std::max(limit, std::chrono::milliseconds::zero()), Qt::PreciseTimer)
    {
    }

    // What is left, zero once it has passed.
    [[nodiscard]] std::chrono::milliseconds left() const
    {
        return std::max(std::chrono::ceil<std::chrono::milliseconds>(m_timer.remainingTimeAsDuration()),
                        std::chrono::milliseconds::zero());
    }
    // `limit`, or what is left when that is less.
    [[nodiscard]] std::chrono::milliseconds within(std::chrono::milliseconds limit) const
    {
        return std::min(limit, left());
    }
    [[nodiscard]] bool passed() const { return m_timer.hasExpired(); }

private:
    QDeadlineTimer m_timer;
};

} // namespace postwick::gui::portal
