#pragma once

#include <chrono>
#include <string>

#include "core/Error.h"

namespace postwick::portal {

// Why an invoice look-up failed; what() is the sentence the user reads.
class QuillonInvoiceError final : public Error {
public:
    enum class Kind { BadCode, Timeout, NoBuyer, Unreachable, NotSignedIn };

    // The scanned or typed text, exactly as received, held no invoice number.
    [[nodiscard]] static QuillonInvoiceError badCode(const std::string& text);
    // The invoice page was not ready within `limit`.
    [[nodiscard]] static QuillonInvoiceError timeout(const std::string& invoiceID, std::chrono::milliseconds limit);
    // The page gave no buyer name.
    [[nodiscard]] static QuillonInvoiceError noBuyer(const std::string& invoiceID);
    [[nodiscard]] static QuillonInvoiceError unreachable();
    // The portal showed its sign-in form in place of the invoice.
    [[nodiscard]] static QuillonInvoiceError notSignedIn();

    [[nodiscard]] Kind kind() const noexcept { return m_kind; }

private:
    QuillonInvoiceError(Kind kind, const std::string& description);

    Kind m_kind;
};

} // namespace postwick::portal
