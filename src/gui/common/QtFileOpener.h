#pragma once

#include "core/platform/FileOpener.h"

namespace postwick::gui {

// Opens a local file in the desktop's default application for its type.
class QtFileOpener final : public platform::FileOpener {
public:
    bool open(const std::string& path) override;
};

} // namespace postwick::gui
