#pragma once

// How long a GUI test waits for an event that is expected to come. Every wait ends on its
// event; the limit only bounds a test whose event never comes. It is sized for a sanitizer
// build on a machine that other builds keep busy, where a worker, a child process or a web
// page can take many times what it takes on an idle one.

#include <chrono>
#include <functional>

#include <QTest>

namespace postwick::test {

inline constexpr std::chrono::milliseconds eventWaitLimit{30'000};
// How long a portal page of the stand-in may take to load or to answer: a page load waits for a
// renderer of its own, which on a machine with three busy loops per core beside the suite has
// been seen to take over half a minute.
inline constexpr std::chrono::milliseconds pageWaitLimit{60'000};

// Runs the event loop until the condition holds; false when the limit ended the wait.
[[nodiscard]] inline bool waitForEvent(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, static_cast<int>(eventWaitLimit.count()));
}

} // namespace postwick::test
