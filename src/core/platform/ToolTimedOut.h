#pragma once

#include "core/Error.h"

namespace postwick::platform {

// A tool stopped at its time limit: unlike a tool that could not be started, it may have
// done part of its work (a spooler may have taken the job).
class ToolTimedOut final : public SystemError {
public:
    using SystemError::SystemError;
};

} // namespace postwick::platform
