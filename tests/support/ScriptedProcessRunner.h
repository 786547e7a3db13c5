#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/platform/ProcessRunner.h"

namespace postwick::test {

// One tool run as the printer asked for it. For lpr, the bytes of the submitted file
// and its permission bits as they were at the moment of submission.
struct ToolCall {
    std::string program;
    std::vector<std::string> arguments;
    std::string submittedBytes;
    unsigned submittedMode = 0;
    platform::ProcessRunner::TimeLimit timeLimit;
};

// A ProcessRunner that answers from a script instead of starting tools: for spooler
// states the real scheduler cannot be brought into. The script may throw SystemError to
// play a tool that cannot be started; without a script every tool succeeds silently.
// Tools are run from worker threads while the test reads the calls, so the record is
// guarded and handed out as a copy; the script runs outside the guard.
class ScriptedProcessRunner final : public platform::ProcessRunner {
public:
    using Script = std::function<platform::ProcessResult(const ToolCall&)>;

    explicit ScriptedProcessRunner(Script script = {});
    void setScript(Script script);
    [[nodiscard]] platform::ProcessResult run(const std::string& program, const std::vector<std::string>& arguments,
                                              const std::string& standardInput = {}, TimeLimit timeLimit = {}) override;

    [[nodiscard]] std::vector<ToolCall> calls() const;
    // The calls of one program, in order.
    [[nodiscard]] std::vector<ToolCall> callsOf(const std::string& program) const;

private:
    mutable std::mutex m_mutex;
    Script m_script;
    std::vector<ToolCall> m_calls;
};

} // namespace postwick::test
