/*
 * Builds the error for a label purchase whose status could not be followed, taking its message
 * from the original exception when that is a std::exception.
 */
#include "core/shipping/PurchaseIncomplete.h"

#include <utility>

namespace postwick::shipping {

namespace {

// Rethrows to read the message. A std::exception gives its what(); a null pointer or any other
// thrown type gives the fixed text.
std::string describe(const std::exception_ptr& original)
{
    try {
        if (original) {
            std::rethrow_exception(original);
        }
    }
    catch (const std::exception& e) {
        return e.what();
    }
    catch (...) {
    }
    return "The label purchase did not finish.";
}

} // namespace

// The base is initialised first, so describe reads original before it is moved into m_original.
PurchaseIncomplete::PurchaseIncomplete(std::string transactionId, std::string lastStatus, std::exception_ptr original)
    : Error(describe(original))
    , m_transactionId(std::move(transactionId))
    , m_lastStatus(std::move(lastStatus))
    , m_original(std::move(original))
{
}

} // namespace postwick::shipping
