#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace postwick::platform {

struct ProcessResult {
    int exitStatus = -1; // the exit code, or -1 when the process did not exit normally
    std::string standardOutput;
    std::string standardError;
};

// Runs a tool by absolute path with an argument vector (no shell), with the
// inherited environment plus LC_ALL=C; waits for it and drains both pipes.
// Throws SystemError when the tool cannot be started, and, with a time limit, ToolTimedOut when
// it has not finished within it ("<tool> did not finish within <n> s"; the tool is killed).
class ProcessRunner {
public:
    using TimeLimit = std::optional<std::chrono::milliseconds>;

    virtual ~ProcessRunner() = default;
    [[nodiscard]] virtual ProcessResult run(const std::string& program, const std::vector<std::string>& arguments,
                                            const std::string& standardInput = {}, TimeLimit timeLimit = {}) = 0;
};

} // namespace postwick::platform
