#pragma once

#include "core/Error.h"

namespace postwick::contacts {

// Blocking contacts work did not end within its limit; the work itself goes on.
class AddressLoadTimeout final : public Error {
public:
    AddressLoadTimeout()
        : Error("The address book didn't respond.")
    {
    }
};

} // namespace postwick::contacts
