#pragma once

#include <string>

namespace postwick::portal {

// The parts of a page address the portal rules look at, as the page engine parsed them:
// scheme and host in lower case (the host in its ASCII form), the effective port (the
// scheme's default when none is written, -1 when the scheme has none), the encoded path
// and the encoded query (without its "?").
struct PageAddress {
    std::string scheme;
    std::string host;
    int port = -1;
    std::string path;
    std::string query;
};

} // namespace postwick::portal
