/*
 * A SystemLog that keeps each written message in memory, in the order written.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "core/platform/SystemLog.h"

namespace postwick::platform {

// Keeps every line written, for tests.
class CapturingSystemLog final : public SystemLog {
public:
    void write(std::string_view message) override;
    [[nodiscard]] std::vector<std::string> lines() const;

private:
    // Mutable so that the const lines() can lock it too.
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

} // namespace postwick::platform
