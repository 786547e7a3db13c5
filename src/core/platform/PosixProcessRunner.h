#pragma once

#include <atomic>

#include "core/platform/ProcessRunner.h"

namespace postwick::platform {

// Starts tools with posix_spawn: absolute path only, argument vector, no shell, the
// inherited environment with LC_ALL=C. Standard input is fed and both output pipes are
// drained together (poll), so a tool that writes a lot to either cannot stall. The run ends
// when the tool does, even while a process it started still holds a pipe open. A tool that
// outlives its time limit is killed with every process of its group (it gets one of its own).
class PosixProcessRunner final : public ProcessRunner {
public:
    [[nodiscard]] ProcessResult run(const std::string& program, const std::vector<std::string>& arguments,
                                    const std::string& standardInput = {}, TimeLimit timeLimit = {}) override;

    // The application is quitting and nobody waits for the tools' answers: every run still
    // going kills its tool's process group within a moment and fails, and later runs fail
    // without starting anything. Safe from any thread.
    void shutDown() noexcept { m_shutDown.store(true); }

private:
    std::atomic<bool> m_shutDown{false};
};

} // namespace postwick::platform
