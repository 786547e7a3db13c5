#pragma once

#include "core/Error.h"

namespace postwick::scale {

// A HID device that cannot be opened or read; the text is the HID library's own.
class HidError final : public SystemError {
public:
    using SystemError::SystemError;
};

} // namespace postwick::scale
