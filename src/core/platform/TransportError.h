#pragma once

#include "core/Error.h"

namespace postwick::platform {

// A failure below HTTP; what() is the transport library's text.
class TransportError : public Error {
public:
    TransportError(const std::string& description, bool timedOut = false)
        : Error(description)
        , m_timedOut(timedOut)
    {
    }
    [[nodiscard]] bool timedOut() const noexcept { return m_timedOut; }

private:
    bool m_timedOut;
};

} // namespace postwick::platform
