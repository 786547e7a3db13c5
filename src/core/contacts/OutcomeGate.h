#pragma once

#include <functional>
#include <memory>

namespace postwick::platform {
class Executor;
}

namespace postwick::contacts {

// The way background work hands its outcome to the main queue while its owner exists. Copies
// share one state: the owner keeps one and closes it when it is torn down; from then on
// nothing more is posted, and what was posted before does not run. Safe from any thread.
class OutcomeGate final {
public:
    explicit OutcomeGate(platform::Executor& mainQueue);

    // Queues the work on the main queue; false (and nothing queued) once closed.
    bool post(std::function<void()> work) const;
    void close() const;
    [[nodiscard]] bool isOpen() const;

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace postwick::contacts
