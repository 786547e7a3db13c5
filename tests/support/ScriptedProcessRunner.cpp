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
    if (program == "/usr/bin/lpr" && !arguments.empty()) {
        const std::string& file = arguments.back();
        std::ifstream in(file, std::ios::binary);
        call.submittedBytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        struct stat info {};
        if (::stat(file.c_str(), &info) == 0) {
            call.submittedMode = info.st_mode & 07777;
        }
    }
    m_calls.push_back(call);
    return m_script ? m_script(call) : platform::ProcessResult{0, {}, {}};
}

std::vector<ToolCall> ScriptedProcessRunner::callsOf(const std::string& program) const
{
    std::vector<ToolCall> found;
    for (const ToolCall& call : m_calls) {
        if (call.program == program) {
            found.push_back(call);
        }
    }
    return found;
}

} // namespace postwick::test
