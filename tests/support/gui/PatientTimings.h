#pragma once

// The application state's limits in GUI tests, and the wait for a sign-in's outcome. The
// portal's reachability probe is a TLS handshake with the stand-in, which a sanitizer build
// under load can take seconds over; page loads wait for a renderer of their own. No limit here
// is one that a sign-in or look-up meant to succeed could run out on a busy machine; a test
// that means a limit to run out shortens that one only.

#include <chrono>
#include <functional>

#include <QTest>

#include "gui/state/AppState.h"

namespace postwick::test {

[[nodiscard]] inline gui::state::AppState::Timings patientTimings()
{
    using namespace std::chrono_literals;
    gui::state::AppState::Timings timings;
    timings.reachTimeout = 30s;
    timings.loginPageTimeout = 30s;
    timings.signedInTimeout = 30s;
    timings.pollInterval = 50ms;
    timings.invoiceReachTimeout = 30s;
    timings.invoicePageTimeout = 30s;
    timings.customerPageTimeout = 30s;
    return timings;
}

// Runs the event loop until the condition holds, for a sign-in's outcome: the wait outlasts
// the limits of all of a sign-in's steps.
[[nodiscard]] inline bool waitForSignIn(const std::function<bool()>& condition)
{
    const gui::state::AppState::Timings timings = patientTimings();
    const auto limit = timings.reachTimeout + timings.loginPageTimeout + timings.signedInTimeout;
    return QTest::qWaitFor(condition, static_cast<int>(limit.count()));
}

} // namespace postwick::test
