#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include <QString>
#include <QStringList>

namespace postwick::gui::updates {

// What the updater takes from the running program and the system; tests replace parts of it.
struct UpdateEnvironment {
    std::string currentVersion;         // the running version ("0" when the build has none)
    std::filesystem::path installation; // the running installation ("….app")
    long long processId = 0;            // the running program's
    std::chrono::milliseconds pollInterval{200};
    // Whether this account may replace the installation.
    std::function<bool(const std::filesystem::path& installation)> isReplaceable;
    // Starts a program detached; an empty text on success, else the reason it did not start.
    std::function<QString(const QString& program, const QStringList& arguments)> startDetached;
    // Quits the application once no label purchase is in flight, running `last` just before the
    // loop ends; `last` is told whether the quit had to wait and answers whether it succeeded.
    // With nothing to wait for it runs before any window closes, and a failure leaves the
    // application running. The composition root gives the quit coordinator's.
    std::function<void(std::function<bool(bool waited)> last)> quit;
    // Ends the process a moment from now, whether or not the quit has ended it by then, once
    // `settle` has returned on a thread of its own.
    std::function<void(std::function<void()> settle)> exitSoon;
    // What a forced exit waits for: what the program recorded, on the disk. The composition root
    // gives the error log's last write.
    std::function<void()> beforeExit;

    // The running program's: its installation, process id, the real checks and process calls;
    // `quit` is left to the composition root.
    [[nodiscard]] static UpdateEnvironment forThisProgram(const std::filesystem::path& programFolder);
};

} // namespace postwick::gui::updates
