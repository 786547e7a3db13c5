#pragma once

#include <filesystem>
#include <optional>

#include "core/platform/DataFolderLock.h"

namespace postwick::platform {
class Prompter;
}

namespace postwick::app {

// One Postwick per data folder: two would write the same databases and files.
class SingleInstance final {
public:
    SingleInstance() = delete;

    // The data folder's lock; when another process holds it, nothing, after the alert
    // "Postwick is already running." has been asked for (its button ends the event loop
    // with status 1).
    [[nodiscard]] static std::optional<platform::DataFolderLock> claim(const std::filesystem::path& dataFolder,
                                                                       platform::Prompter& prompter);
};

} // namespace postwick::app
