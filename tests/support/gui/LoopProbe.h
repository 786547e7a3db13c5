#pragma once

// Whether the window kept turning while work or a fault lasted: a timer on the GUI thread
// counts its ticks from construction on.
//
// A GUI thread blocked for the whole wait shows no tick before the outcome (at most one that
// the timer catches up with); a live one shows many on an idle machine but, in a sanitizer build
// among other builds, may be scheduled only a few times within a fraction of a second. So a
// test asks for `liveTurns` ticks, never for a count a fault's length would give at the timer's
// pace. Such a test also names itself so (WindowStaysLive, WindowKeepsTurning,
// WindowKeepsRunning, KeepsTicking): tests/CMakeLists.txt runs those alone (RUN_SERIAL).
// The longest gap between ticks is there for a test that bounds a fault's stall outright.

#include <algorithm>
#include <chrono>

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace postwick::test {

class LoopProbe {
public:
    // The ticks that tell a live window from a blocked one on a busy machine.
    static constexpr int liveTurns = 2;

    LoopProbe()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            ++m_turns;
            m_longestGap = std::max(m_longestGap, m_sinceTick.restart());
        });
        m_sinceTick.start();
        m_timer.start(std::chrono::milliseconds(10));
    }

    [[nodiscard]] int turns() const { return m_turns; }
    // The longest the loop went without a tick, up to now.
    [[nodiscard]] std::chrono::milliseconds longestGap() const
    {
        return std::chrono::milliseconds(std::max(m_longestGap, m_sinceTick.elapsed()));
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceTick;
    qint64 m_longestGap = 0;
    int m_turns = 0;
};

} // namespace postwick::test
