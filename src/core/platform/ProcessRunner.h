#pragma once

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
// Throws SystemError when the tool cannot be started.
class ProcessRunner {
public:
    virtual ~ProcessRunner() = default;
    [[nodiscard]] virtual ProcessResult run(const std::string& program, const std::vector<std::string>& arguments,
                                            const std::string& standardInput = {}) = 0;
};

} // namespace postwick::platform
