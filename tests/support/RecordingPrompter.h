#pragma once

#include <mutex>
#include <vector>

#include "core/platform/Prompter.h"

namespace postwick::test {

// Keeps every alert shown, in order; answers none of them.
class RecordingPrompter final : public platform::Prompter {
public:
    void show(const platform::Alert& alert, std::function<void(int button)> done = {}) override;
    [[nodiscard]] std::vector<platform::Alert> alerts() const;

private:
    mutable std::mutex m_mutex;
    std::vector<platform::Alert> m_alerts;
};

} // namespace postwick::test
