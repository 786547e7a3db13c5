#pragma once

#include <exception>
#include <string>

#include "core/Error.h"

namespace postwick::shipping {

// A purchase whose transaction exists (the label may be paid for) but whose status could not
// be followed to the end. Carries what the label workflow needs to record the label and to
// reprint or refund it later; what() and the error log's choice of popup follow the original.
class PurchaseIncomplete final : public Error {
public:
    PurchaseIncomplete(std::string transactionId, std::string lastStatus, std::exception_ptr original);

    [[nodiscard]] const std::string& transactionId() const noexcept { return m_transactionId; }
    [[nodiscard]] const std::string& lastStatus() const noexcept { return m_lastStatus; }
    [[nodiscard]] const std::exception_ptr& original() const noexcept { return m_original; }

private:
    std::string m_transactionId;
    std::string m_lastStatus;
    std::exception_ptr m_original;
};

} // namespace postwick::shipping
