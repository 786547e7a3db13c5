#pragma once

#include <string_view>

namespace postwick::platform {

// Diagnostics for the system log (syslog here); never holds secrets.
class SystemLog {
public:
    virtual ~SystemLog() = default;
    virtual void write(std::string_view message) = 0;
};

} // namespace postwick::platform
