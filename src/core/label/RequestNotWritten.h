#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "core/Error.h"

namespace postwick::label {

// The purchase's entry could not be written before its request was to leave, so the request
// never left and nothing was bought. what() tells the clerk; detail() is the system's own words.
class RequestNotWritten final : public Error {
public:
    static constexpr std::string_view text =
        "Nothing was bought: Postwick cannot write to its data folder (is the disk full?). Free space, then buy again.";

    explicit RequestNotWritten(std::string detail)
        : Error(std::string(text))
        , m_detail(std::move(detail))
    {
    }
    [[nodiscard]] const std::string& detail() const noexcept { return m_detail; }

private:
    std::string m_detail;
};

} // namespace postwick::label
