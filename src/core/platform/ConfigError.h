#pragma once

#include "core/Error.h"

namespace postwick::platform {

// The installation's configuration file cannot be used; what() names the file and the key.
class ConfigError : public Error {
public:
    using Error::Error;
};

} // namespace postwick::platform
