/*
 * Both methods take the same mutex, so lines() returns a consistent copy even while other threads
 * keep writing.
 */
#include "core/platform/CapturingSystemLog.h"

namespace postwick::platform {

void CapturingSystemLog::write(std::string_view message)
{
    std::lock_guard lock(m_mutex);
    m_lines.emplace_back(message);
}

std::vector<std::string> CapturingSystemLog::lines() const
{
    std::lock_guard lock(m_mutex);
    return m_lines;
}

} // namespace postwick::platform
