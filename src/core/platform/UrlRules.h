#pragma once

#include <string_view>

namespace postwick::platform {

// Whether a URL host names this computer: 127.0.0.0/8, ::1 (bracketed or not) or localhost.
[[nodiscard]] bool isLoopbackHost(std::string_view host);

// The only URLs the system talks to: https, or plain http to a loopback host.
[[nodiscard]] bool isPermittedUrl(std::string_view url);

// Whether a URL may be handed to the browser: http or https with a host. Other schemes
// (file:, javascript:, a custom handler) would run or open something on this computer.
[[nodiscard]] bool isWebPageUrl(std::string_view url);

} // namespace postwick::platform
