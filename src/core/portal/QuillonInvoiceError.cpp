/*
 * Builds each failure of an invoice look-up as an error of one Kind carrying the sentence shown to
 * the user; the timeout message writes its limit in seconds through a local helper that adds a
 * fraction only when one is needed.
 */
#include "core/portal/QuillonInvoiceError.h"

namespace postwick::portal {
namespace {

// "45", or "1.5" for a limit that is not whole seconds.
std::string seconds(std::chrono::milliseconds limit)
{
    // Whole seconds come from integer division: 1500 ms gives "1" and a fraction of 500.
    const long long ms = limit.count();
    std::string text = std::to_string(ms / 1000);
    long long fraction = ms % 1000;
    if (fraction != 0) {
        // Adding 1000 pads the fraction to three digits before the trailing zeros go: 50 becomes
        // "050", then "05", so 1050 ms reads "1.05".
        std::string digits = std::to_string(fraction + 1000).substr(1);
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
        }
        text += "." + digits;
    }
    return text;
}

} // namespace

QuillonInvoiceError::QuillonInvoiceError(Kind kind, const std::string& description)
    : Error(description)
    , m_kind(kind)
{
}

QuillonInvoiceError QuillonInvoiceError::badCode(const std::string& text)
{
    return {Kind::BadCode, "\"" + text + "\" doesn't look like an invoice QR code or number."};
}

QuillonInvoiceError QuillonInvoiceError::timeout(const std::string& invoiceID, std::chrono::milliseconds limit)
{
    return {Kind::Timeout, "Quillon is responding slowly — invoice " + invoiceID + " didn't load after " +
                               seconds(limit) + " seconds. Try again in a moment."};
}

QuillonInvoiceError QuillonInvoiceError::noBuyer(const std::string& invoiceID)
{
    return {Kind::NoBuyer, "Invoice " + invoiceID + " loaded but no buyer details were found on the page."};
}

QuillonInvoiceError QuillonInvoiceError::unreachable()
{
    return {Kind::Unreachable, "Can't reach quillon — connect to the VPN and try again."};
}

QuillonInvoiceError QuillonInvoiceError::notSignedIn()
{
    return {Kind::NotSignedIn, "The quillon session has expired — sign out of Postwick and sign back in."};
}

} // namespace postwick::portal
