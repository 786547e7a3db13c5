#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "core/platform/Prompter.h"

namespace postwick::test {

// Keeps every alert shown, in order. Answers none of them, unless told which button to press:
// then each alert is answered inside show().
class RecordingPrompter final : public platform::Prompter {
public:
    void show(const platform::Alert& alert, std::function<void(int button)> done = {}) override;
    [[nodiscard]] std::vector<platform::Alert> alerts() const;
    void answerWith(std::optional<int> button);

private:
    mutable std::mutex m_mutex;
    std::vector<platform::Alert> m_alerts;
    std::optional<int> m_answer;
};

} // namespace postwick::test
