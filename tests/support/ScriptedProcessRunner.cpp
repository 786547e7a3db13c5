/*
 * Records every run() call as a ToolCall under a mutex and returns whatever the current script
 * makes of it. For /usr/bin/lpr, the file named by the last argument is read and stat'ed at call
 * time, so later changes to it do not show in the record. setScript() replaces the script for
 * later calls only. calls() and callsOf() return copies of the record taken under the lock.
 */
#include "support/ScriptedProcessRunner.h"

#include <fstream>
#include <iterator>

#include <sys/stat.h>

namespace postwick::test {

ScriptedProcessRunner::ScriptedProcessRunner(Script script)
    : m_script(std::move(script))
{
}

platform::ProcessResult ScriptedProcessRunner::run(const std::string& program,
                                                   const std::vector<std::string>& arguments, const std::string&,
                                                   TimeLimit timeLimit)
{
    ToolCall call{program, arguments, {}, 0, timeLimit};
    // Only this exact path is treated as lpr. An unreadable file leaves submittedBytes empty, and
    // a failed stat leaves the mode 0.
    if (program == "/usr/bin/lpr" && !arguments.empty()) {
        const std::string& file = arguments.back();
        std::ifstream in(file, std::ios::binary);
        call.submittedBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) {
            // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops
            // the file-type bits.
            call.submittedMode = info.st_mode & 07777;
        }
    }
    Script script;
    {
        const std::lock_guard lock(m_mutex);
        m_calls.push_back(call);
        // The script is copied under the lock so that it can run unlocked; a concurrent
        // setScript() affects only the calls that follow.
        script = m_script;
    }
    return script ? script(call) : platform::ProcessResult{0, {}, {}};
}

void ScriptedProcessRunner::setScript(Script script)
{
    const std::lock_guard lock(m_mutex);
    m_script = std::move(script);
}

std::vector<ToolCall> ScriptedProcessRunner::calls() const
{
    const std::lock_guard lock(m_mutex);
    return m_calls;
}

std::vector<ToolCall> ScriptedProcessRunner::callsOf(const std::string& program) const
{
    const std::lock_guard lock(m_mutex);
    std::vector<ToolCall> found;
    for (const ToolCall& call : m_calls) {
        if (call.program == program) {
            found.push_back(call);
        }
    }
    return found;
}

} // namespace postwick::test
