#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "core/platform/Prompter.h"

namespace postwick::test {

// Keeps every alert shown, in order. Answers none of them, unless told which button to press:
// then each alert is answered inside show(). While holding, alerts stay open until answerHeld().
class RecordingPrompter final : public platform::Prompter {
public:
    void show(const platform::Alert& alert, std::function<void(int button)> done = {}) override;
    [[nodiscard]] std::vector<platform::Alert> alerts() const;
    void answerWith(std::optional<int> button);
    // Keeps later alerts open instead of answering them in show().
    void holdOpen(bool hold);
    [[nodiscard]] std::size_t heldCount() const;
    // Answers the oldest alert held open; false when none is.
    bool answerHeld(int button);

private:
    mutable std::mutex m_mutex;
    std::vector<platform::Alert> m_alerts;
    std::optional<int> m_answer;
    bool m_hold = false;
    std::deque<std::function<void(int button)>> m_held;
};

} // namespace postwick::test
