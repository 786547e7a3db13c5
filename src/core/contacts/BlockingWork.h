#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>

#include "core/contacts/AddressLoadTimeout.h"
#include "core/contacts/OutcomeGate.h"
#include "core/contacts/ResumeOnce.h"
#include "core/platform/OneShotScheduler.h"
#include "core/platform/WorkOutcome.h"

namespace postwick::contacts {

// Runs blocking work that may never return (a contacts read) on a thread of its own, so that
// a hung call ties up nothing shared, and delivers exactly one outcome through the gate: the
// work's value, the work's own exception, or AddressLoadTimeout once `timeout` has passed on
// the scheduler's monotonic clock. Nothing is ever interrupted: after a time-out the work runs
// to its end and its outcome is dropped; the time-out stays scheduled after the work has won.
// The work runs on another thread and may outlive the caller: it captures values and
// shared_ptrs only.
template <typename Work, typename Result = std::invoke_result_t<Work&>>
void blockingWork(platform::OneShotScheduler& scheduler, const OutcomeGate& gate,
                  std::chrono::steady_clock::duration timeout, Work work,
                  std::function<void(platform::WorkOutcome<Result>)> done)
{
    static_assert(!std::is_void_v<Result> && !std::is_reference_v<Result>, "blocking work returns a value");
    using Outcome = platform::WorkOutcome<Result>;
    auto once = std::make_shared<ResumeOnce>();
    auto finish = std::make_shared<std::function<void(Outcome)>>(std::move(done));
    const auto deliver = [gate, finish](Outcome outcome) {
        gate.post([finish, outcome = std::move(outcome)]() mutable { (*finish)(std::move(outcome)); });
    };
    try {
        std::thread([work = std::move(work), once, deliver]() mutable {
            std::optional<Outcome> outcome;
            try {
                outcome.emplace(work());
            }
            catch (...) {
                outcome.emplace(std::current_exception());
            }
            if (once->claim()) {
                deliver(std::move(*outcome));
            }
        }).detach();
    }
    catch (const std::system_error&) {
        // No thread to be had: the caller hears it at once rather than after the limit.
        if (once->claim()) {
            deliver(Outcome(std::current_exception()));
        }
    }
    scheduler.schedule(timeout, [once, deliver] {
        if (once->claim()) {
            deliver(Outcome(std::make_exception_ptr(AddressLoadTimeout())));
        }
    });
}

} // namespace postwick::contacts
