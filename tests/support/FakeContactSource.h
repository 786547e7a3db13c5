#pragma once

#include <atomic>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/contacts/ContactSource.h"

namespace postwick::test {

// Holds the threads that reach it until the test releases them (held blocking work, no sleeps).
// Shared with the held threads, which may reach it after the test has ended.
class Hold final {
public:
    // The waiter keeps its own share of the state: the hold may be gone when it wakes.
    void wait() const
    {
        const std::shared_future<void> released = m_released;
        released.wait();
    }
    void release()
    {
        if (!m_done.exchange(true)) {
            m_promise.set_value();
        }
    }

private:
    std::promise<void> m_promise;
    std::shared_future<void> m_released = m_promise.get_future().share();
    std::atomic<bool> m_done{false};
};

// Contacts as a test lays them out. Set the fields before the source is read; the reads
// count themselves and can be held.
class FakeContactSource final : public contacts::ContactSource {
public:
    ~FakeContactSource() override;

    std::atomic<int> status{Authorized};
    bool legacyOpens = false;
    std::optional<std::vector<contacts::LegacyRecord>> legacy;
    std::vector<contacts::SourceContact> cards;
    std::optional<std::string> cardError; // the card read throws SystemError with this text
    std::size_t containers = 1;
    // When set, the status read, the older book's open probe, or every read of entries, waits for it.
    std::shared_ptr<Hold> holdStatus;
    std::shared_ptr<Hold> holdLegacyOpen;
    std::shared_ptr<Hold> holdReads;

    std::atomic<int> cardReads{0};
    std::atomic<int> accessQuestions{0};

    // Answers the questions asked so far.
    void answerAccess(bool granted);
    // The threads the status was read on, in order.
    [[nodiscard]] std::vector<std::thread::id> statusThreads() const;

    [[nodiscard]] int authorizationStatus() const override;
    void requestAccess(std::function<void(bool granted)> answer) override;
    [[nodiscard]] bool legacyBookOpens() override;
    [[nodiscard]] std::optional<std::vector<contacts::LegacyRecord>> legacyRecords() override;
    [[nodiscard]] std::size_t containerCount() override { return containers; }
    void enumerateContacts(bool unify, const std::function<bool(const contacts::SourceContact&)>& each) override;

private:
    mutable std::mutex m_mutex;
    std::vector<std::function<void(bool)>> m_questions;
    mutable std::vector<std::thread::id> m_statusThreads;
};

} // namespace postwick::test
