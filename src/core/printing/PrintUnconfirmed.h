#pragma once

#include "core/Error.h"

namespace postwick::printing {

// lpr ran out of time and the spooler could not tell whether it kept the job: the job may
// have printed, so the user looks at the printer before printing it again.
class PrintUnconfirmed final : public SystemError {
public:
    using SystemError::SystemError;
};

} // namespace postwick::printing
