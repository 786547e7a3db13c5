/*
 * Records every alert it is asked to show. It either answers with the preset button or, while
 * holding is on, queues the completion so the test can answer alerts one by one in order. One
 * mutex guards the state, and completions run only after it is released.
 */
#include "support/RecordingPrompter.h"

namespace postwick::test {

void RecordingPrompter::show(const platform::Alert& alert, std::function<void(int button)> done)
{
    std::optional<int> answer;
    {
        std::lock_guard lock(m_mutex);
        m_alerts.push_back(alert);
        if (m_hold) {
            m_held.push_back(std::move(done));
            return;
        }
        answer = m_answer;
    }
    // With no answer set (nullopt), the alert is recorded but its completion is never called.
    if (answer && done) {
        done(*answer);
    }
}

void RecordingPrompter::answerWith(std::optional<int> button)
{
    std::lock_guard lock(m_mutex);
    m_answer = button;
}

void RecordingPrompter::holdOpen(bool hold)
{
    std::lock_guard lock(m_mutex);
    m_hold = hold;
}

std::size_t RecordingPrompter::heldCount() const
{
    std::lock_guard lock(m_mutex);
    return m_held.size();
}

bool RecordingPrompter::answerHeld(int button)
{
    std::function<void(int)> done;
    {
        std::lock_guard lock(m_mutex);
        if (m_held.empty()) {
            return false;
        }
        done = std::move(m_held.front());
        m_held.pop_front();
    }
    // Outside the lock: the answer resumes the workflow, which may show the next alert.
    if (done) {
        done(button);
    }
    return true;
}

std::vector<platform::Alert> RecordingPrompter::alerts() const
{
    std::lock_guard lock(m_mutex);
    return m_alerts;
}

} // namespace postwick::test
