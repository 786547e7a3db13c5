#pragma once

#include <string>

namespace postwick::platform {

// Opens a file in the desktop's default viewer. Returns false when it could not.
class FileOpener {
public:
    virtual ~FileOpener() = default;
    virtual bool open(const std::string& path) = 0;
};

} // namespace postwick::platform
