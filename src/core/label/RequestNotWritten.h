#pragma once

#include <string>
#include <utility>

#include "core/Error.h"

namespace postwick::label {

// The purchase's entry could not be written before its request was to leave, so the request
// never left and nothing was bought. reason() says why in the clerk's words; detail() is the
// system's own, with the file it could not write, for the error log.
class RequestNotWritten final : public Error {
public:
    RequestNotWritten(std::string reason, std::string detail)
        : Error("Nothing was bought: Postwick cannot write to its data folder (" + reason + ").")
        , m_reason(std::move(reason))
        , m_detail(std::move(detail))
    {
    }
    [[nodiscard]] const std::string& reason() const noexcept { return m_reason; }
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }

private:
    std::string m_reason;
    std::string m_detail;
};

} // namespace postwick::label
