#pragma once

#include "core/Error.h"

namespace postwick::platform {

// A failure below HTTP; what() is the transport library's text.
class TransportError : public Error {
public:
    TransportError(const std::string& description, bool timedOut = false, bool requestSent = false)
        : Error(description)
        , m_timedOut(timedOut)
        , m_requestSent(requestSent)
    {
    }
    [[nodiscard]] bool timedOut() const noexcept { return m_timedOut; }
    // False when the failure came before any byte of the request left (resolving, connecting,
    // the TLS handshake, a request that could not be built): the server cannot have acted on it.
    [[nodiscard]] bool requestSent() const noexcept { return m_requestSent; }

private:
    bool m_timedOut;
    bool m_requestSent;
};

} // namespace postwick::platform
