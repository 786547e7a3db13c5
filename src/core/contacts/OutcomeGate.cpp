/*
 * Hands background outcomes to the main queue for as long as a shared flag, the stored executor
 * pointer, is set. close clears it under the same mutex that post and the queued wrapper take.
 */
#include "core/contacts/OutcomeGate.h"

#include <mutex>

#include "core/platform/Executor.h"

namespace postwick::contacts {

// Held through shared_ptr by every copy and by each queued wrapper, so it outlives the owner that
// closed it.
struct OutcomeGate::State {
    std::mutex mutex;
    platform::Executor* mainQueue = nullptr;
};

OutcomeGate::OutcomeGate(platform::Executor& mainQueue)
    : m_state(std::make_shared<State>())
{
    m_state->mainQueue = &mainQueue;
}

bool OutcomeGate::post(std::function<void()> work) const
{
    const std::lock_guard lock(m_state->mutex);
    if (m_state->mainQueue == nullptr) {
        return false;
    }
    // Posting under the lock: once close() has returned, nobody uses the executor any more.
    m_state->mainQueue->post([state = m_state, work = std::move(work)] {
        // Checked again when the work runs, so anything queued before close is dropped.
        bool open = false;
        {
            const std::lock_guard guard(state->mutex);
            open = state->mainQueue != nullptr;
        }
        if (open) {
            work();
        }
    });
    return true;
}

void OutcomeGate::close() const
{
    const std::lock_guard lock(m_state->mutex);
    m_state->mainQueue = nullptr;
}

bool OutcomeGate::isOpen() const
{
    const std::lock_guard lock(m_state->mutex);
    return m_state->mainQueue != nullptr;
}

} // namespace postwick::contacts
