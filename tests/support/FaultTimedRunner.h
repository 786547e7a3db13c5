#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "core/platform/PosixProcessRunner.h"

namespace postwick::test {

// The real tools, except that one tool's time limit runs out when the test's fault is in place
// rather than by the clock: a tool that is given a limit runs until `faultInPlace()` holds,
// however long a busy machine takes it to get there, and is then stopped and fails as a tool
// stopped at its limit does. So a test of what follows a time-out never hangs on the machine's
// pace; the limit itself is tried on its own, against a scheduler that never answers.
class FaultTimedRunner final : public platform::ProcessRunner {
public:
    // A fault that never comes in place still ends the run, after this long: longer than a tool
    // starved by a crowded machine takes to get there, shorter than the test's own time-out, so
    // that a test whose fault never comes fails with its own words.
    static constexpr std::chrono::seconds patience{100};

    explicit FaultTimedRunner(std::string tool);

    // What tells that the fault is in place; asked every few milliseconds from another thread
    // while the tool runs.
    void stopWhen(std::function<bool()> faultInPlace) { m_faultInPlace = std::move(faultInPlace); }

    [[nodiscard]] platform::ProcessResult run(const std::string& program, const std::vector<std::string>& arguments,
                                              const std::string& standardInput = {}, TimeLimit timeLimit = {}) override;

private:
    std::string m_tool;
    std::function<bool()> m_faultInPlace;
    platform::PosixProcessRunner m_others;
};

} // namespace postwick::test
