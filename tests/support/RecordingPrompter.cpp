#include "support/RecordingPrompter.h"

namespace postwick::test {

void RecordingPrompter::show(const platform::Alert& alert, std::function<void(int button)> /*done*/)
{
    std::lock_guard lock(m_mutex);
    m_alerts.push_back(alert);
}

std::vector<platform::Alert> RecordingPrompter::alerts() const
{
    std::lock_guard lock(m_mutex);
    return m_alerts;
}

} // namespace postwick::test
