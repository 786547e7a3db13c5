#pragma once

#include "core/platform/SystemLog.h"

namespace postwick::platform {

// The system log through syslog(3), as "Postwick" with the process id, at error level.
class SyslogSystemLog final : public SystemLog {
public:
    SyslogSystemLog();
    void write(std::string_view message) override;
};

} // namespace postwick::platform
