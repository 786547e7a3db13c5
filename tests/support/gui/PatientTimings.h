#pragma once

// The application state's limits in GUI tests, and the wait for a sign-in's outcome. The
// portal's reachability probe is a TLS handshake with the stand-in, which a sanitizer build
// under load can take seconds over; a page load waits for a renderer of its own
// (test::pageWaitLimit). No limit here is one that a sign-in or look-up meant to succeed could
// run out on a busy machine; a test that means a limit to run out shortens that one only. These
// are the stand-in's time, not the product's: the product's own limits are tested where a
// silent or stuck page runs them out.

#include <chrono>
#include <functional>

#include <QTest>

#include "gui/state/AppState.h"
#include "support/gui/EventWaits.h"

namespace postwick::test {

[[nodiscard]] inline gui::state::AppState::Timings patientTimings()
{
    using namespace std::chrono_literals;
    gui::state::AppState::Timings timings;
    timings.reachTimeout = pageWaitLimit;
    timings.loginPageTimeout = pageWaitLimit;
    timings.signedInTimeout = pageWaitLimit;
    timings.pollInterval = 50ms;
    timings.invoiceReachTimeout = pageWaitLimit;
    timings.invoicePageTimeout = pageWaitLimit;
    timings.customerPageTimeout = pageWaitLimit;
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

// How long a test waits for an invoice look-up's outcome: longer than the limits of all of
// its steps.
[[nodiscard]] inline std::chrono::milliseconds lookUpWaitLimit()
{
    const gui::state::AppState::Timings timings = patientTimings();
    return timings.invoiceReachTimeout + timings.invoicePageTimeout + timings.customerPageTimeout;
}

} // namespace postwick::test
