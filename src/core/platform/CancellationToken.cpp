/*
 * Turns a set cancellation flag into a thrown CancelledError for callers.
 */
#include "core/platform/CancellationToken.h"

#include "core/Error.h"

namespace postwick::platform {

void CancellationToken::throwIfCancelled() const
{
    if (isCancelled()) {
        throw CancelledError();
    }
}

} // namespace postwick::platform
