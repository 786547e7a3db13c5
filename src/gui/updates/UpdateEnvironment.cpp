#include "gui/updates/UpdateEnvironment.h"

#include <cstdlib>
#include <thread>
#include <utility>

#include <unistd.h>

#include <QProcess>

#include "core/updates/Installation.h"

namespace postwick::gui::updates {

UpdateEnvironment UpdateEnvironment::forThisProgram(const std::filesystem::path& programFolder)
{
    UpdateEnvironment environment;
    environment.currentVersion = POSTWICK_VERSION;
    if (environment.currentVersion.empty()) {
        environment.currentVersion = "0";
    }
    environment.installation = postwick::updates::Installation::ofProgramFolder(programFolder);
    environment.processId = ::getpid();
    environment.isReplaceable = &postwick::updates::Installation::isReplaceable;
    environment.startDetached = [](const QString& program, const QStringList& arguments) {
        QProcess process;
        process.setProgram(program);
        process.setArguments(arguments);
        return process.startDetached() ? QString() : process.errorString();
    };
    environment.exitSoon = [](std::function<void()> settle) {
        // A thread of its own, so that a main loop held up by a modal window cannot delay it.
        std::thread([settle = std::move(settle)] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            // However long the disk takes: a line recorded during the quit is what the clerk
            // reads after it.
            if (settle) {
                settle();
            }
            std::_Exit(0);
        }).detach();
    };
    return environment;
}

} // namespace postwick::gui::updates
