/*
 * Stands in for a contact store: each read returns what the test set in the fields, and first
 * blocks on its Hold if one is set, so a test can pin a worker thread mid-read. Access requests
 * queue under the mutex until answerAccess gives all of them one verdict, and each status read
 * records the thread it ran on.
 */
#include "support/FakeContactSource.h"

#include "core/Error.h"

namespace postwick::test {

FakeContactSource::~FakeContactSource() = default;

void FakeContactSource::answerAccess(bool granted)
{
    std::vector<std::function<void(bool)>> questions;
    {
        const std::lock_guard lock(m_mutex);
        // The queue is swapped out under the lock and the answers run after it is released, so an
        // answer may call requestAccess again (same mutex) without deadlock. Questions asked
        // during the answering wait for the next call.
        questions.swap(m_questions);
    }
    for (const auto& answer : questions) {
        answer(granted);
    }
}

std::vector<std::thread::id> FakeContactSource::statusThreads() const
{
    const std::lock_guard lock(m_mutex);
    return m_statusThreads;
}

int FakeContactSource::authorizationStatus() const
{
    {
        const std::lock_guard lock(m_mutex);
        m_statusThreads.push_back(std::this_thread::get_id());
    }
    if (const auto hold = holdStatus) {
        hold->wait();
    }
    return status;
}

void FakeContactSource::requestAccess(std::function<void(bool granted)> answer)
{
    ++accessQuestions;
    const std::lock_guard lock(m_mutex);
    m_questions.push_back(std::move(answer));
}

bool FakeContactSource::legacyBookOpens()
{
    if (const auto hold = holdLegacyOpen) {
        hold->wait();
    }
    return legacyOpens;
}

std::optional<std::vector<contacts::LegacyRecord>> FakeContactSource::legacyRecords()
{
    if (const auto hold = holdReads) {
        hold->wait();
    }
    return legacy;
}

void FakeContactSource::enumerateContacts(bool /*unify*/,
                                          const std::function<bool(const contacts::SourceContact&)>& each)
{
    ++cardReads;
    if (const auto hold = holdReads) {
        hold->wait();
    }
    if (cardError) {
        throw SystemError(*cardError);
    }
    for (const auto& card : cards) {
        if (!each(card)) {
            return;
        }
    }
}

} // namespace postwick::test
