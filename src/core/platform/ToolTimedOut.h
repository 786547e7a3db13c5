#pragma once

#include <chrono>
#include <string>

#include "core/Error.h"

namespace postwick::platform {

// A tool stopped at its time limit: unlike a tool that could not be started, it may have
// done part of its work (a spooler may have taken the job).
class ToolTimedOut final : public SystemError {
public:
    using SystemError::SystemError;

    // "<tool> did not finish within <n> s", the tool named by its file name.
    [[nodiscard]] static ToolTimedOut after(const std::string& program, std::chrono::milliseconds limit);
};

} // namespace postwick::platform
