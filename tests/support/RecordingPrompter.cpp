#include "support/RecordingPrompter.h"

namespace postwick::test {

void RecordingPrompter::show(const platform::Alert& alert, std::function<void(int button)> done)
{
    std::optional<int> answer;
    {
        std::lock_guard lock(m_mutex);
        m_alerts.push_back(alert);
        answer = m_answer;
    }
    if (answer && done) {
        done(*answer);
    }
}

void RecordingPrompter::answerWith(std::optional<int> button)
{
    std::lock_guard lock(m_mutex);
    m_answer = button;
}

std::vector<platform::Alert> RecordingPrompter::alerts() const
{
    std::lock_guard lock(m_mutex);
    return m_alerts;
}

} // namespace postwick::test
