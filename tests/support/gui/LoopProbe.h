#pragma once

// Whether the window kept turning while work or a fault lasted: a timer on the GUI thread
// counts its ticks from construction on.
//
// A GUI thread blocked for the whole wait shows no tick before the outcome (at most one that
// the timer catches up with); a live one shows many on an idle machine but, in a sanitizer build
// among other builds, may be scheduled only a few times within a fraction of a second. So a
// test asks for `liveTurns` ticks, never for a count a fault's length would give at the timer's
// pace, and bounds the longest gap between ticks by `stallBound` only: the fault such a test
// looks for is a wait of seconds on the GUI thread (a spooler's status limit, a lock's
// time-out), which each test makes longer than that bound. Such a test also names itself so
// (WindowStaysLive, WindowKeepsTurning, WindowKeepsRunning, KeepsTicking): tests/CMakeLists.txt
// runs those alone (RUN_SERIAL).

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
    // The longest gap between ticks a live window shows, with room to spare, on a machine with
    // three busy loops per core beside the suite (where the GUI thread's own work of a moment,
    // a document opened or a page laid out, has been seen to take one and a half seconds).
    // A figure of how long the window stood still belongs in a benchmark, not here.
    static constexpr std::chrono::milliseconds stallBound{4000};
    // The shortest wait a test's fault puts on the GUI thread: longer than `stallBound`, so the
    // gap shows it whatever the machine's load. (A lock's time-out, Database::defaultBusyTimeout,
    // is longer too.)
    static constexpr std::chrono::milliseconds faultWait{6000};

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
