#include "core/platform/SyslogSystemLog.h"

#include <climits>
#include <mutex>

#include <syslog.h>

namespace postwick::platform {

SyslogSystemLog::SyslogSystemLog()
{
    // openlog() is process-wide; it is never closed, since closelog() would drop the ident.
    static std::once_flag once;
    std::call_once(once, [] { openlog("Postwick", LOG_PID, LOG_USER); });
}

void SyslogSystemLog::write(std::string_view message)
{
    // The message is data, never the format.
    const int length = message.size() > INT_MAX ? INT_MAX : static_cast<int>(message.size());
    syslog(LOG_ERR, "%.*s", length, message.data());
}

} // namespace postwick::platform
