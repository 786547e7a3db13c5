/*
 * Takes the data folder's lock; when another process holds it, asks for a warning alert whose
 * button ends the event loop with status 1, and returns the empty optional so the caller stops.
 */
#include "app/SingleInstance.h"

#include <QCoreApplication>

#include "core/platform/Prompter.h"

namespace postwick::app {

std::optional<platform::DataFolderLock> SingleInstance::claim(const std::filesystem::path& dataFolder,
                                                              platform::Prompter& prompter)
{
    auto lock = platform::DataFolderLock::acquire(dataFolder);
    if (!lock) {
        prompter.show({platform::AlertStyle::Warning, "Postwick is already running.", "", {"OK"}},
                      [](int /*button*/) { QCoreApplication::exit(1); });
    }
    return lock;
}

} // namespace postwick::app
