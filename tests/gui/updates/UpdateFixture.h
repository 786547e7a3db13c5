#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include "core/platform/AppPaths.h"
#include "core/platform/CurlHttpTransport.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/FakeTime.h"
#include "core/stores/ErrorLog.h"
#include "gui/common/QtExecutor.h"
#include "gui/updates/UpdateChecker.h"
#include "support/RecordingPrompter.h"
#include "support/TemporaryDirectory.h"
#include "support/UpdateRelease.h"
#include "support/UpdatesSandbox.h"

namespace postwick::test {

// A running v1.0 installed in a temporary folder, an update server stand-in serving
// releases signed with the test's own key, and a checker over them whose process calls
// are recorded instead of made.
struct UpdateFixture {
    TemporaryDirectory folder;
    std::filesystem::path opt = folder / "opt";
    std::filesystem::path installation = opt / "Postwick.app";
    std::filesystem::path served = folder / "served";
    UpdatesSandbox sandbox{(std::filesystem::create_directories(served), served)};
    UpdateRelease release{folder.path()};
    platform::AppPaths paths{folder / "data", folder / "tmp"};
    platform::DeploymentConfig config = configured();
    RecordingPrompter prompter;
    platform::FakeClock clock{std::chrono::system_clock::now()};
    gui::QtExecutor executor{QCoreApplication::instance()};
    stores::ErrorLog errorLog{paths, executor, prompter, clock, config};
    platform::CurlHttpTransport transport;

    struct Started {
        QString program;
        QStringList arguments;
    };
    std::vector<Started> started;
    QString startFailure; // what the recorded start answers (empty: started)
    int quits = 0;        // quits that went on
    int exits = 0;
    // While a label purchase is in flight a quit waits: its last step is kept for the test to run.
    bool purchaseInFlight = false;
    std::function<bool(bool waited)> waitingStep;
    bool replaceable = true;

    std::unique_ptr<gui::updates::UpdateChecker> checker;

    UpdateFixture();
    ~UpdateFixture();
    UpdateFixture(const UpdateFixture&) = delete;
    UpdateFixture& operator=(const UpdateFixture&) = delete;

    [[nodiscard]] platform::DeploymentConfig configured();
    [[nodiscard]] gui::updates::UpdateEnvironment environment();
    void makeChecker();

    // Writes Postwick-<version>.zip (the given entries, else a good app) and its signature.
    // Returns the archive's size.
    std::int64_t publish(const std::string& version, std::optional<std::vector<ArchiveEntry>> entries = std::nullopt,
                         bool sign = true);
    // Writes feed.json.
    void feed(const std::string& json);
    // A feed offering a version at /files/Postwick-<version>.zip + query.
    void offer(const std::string& version, const std::string& notes = {},
               std::optional<std::int64_t> size = std::nullopt, const std::string& query = {});
    // A menu check that waits for the offer (or its alert).
    void checkAndWait();
    // Installs and waits for the install to end.
    void installAndWait();

    [[nodiscard]] std::vector<std::string> stageFolders() const;
    [[nodiscard]] std::vector<stores::APIErrorEntry> errors();
    [[nodiscard]] int requestsFor(const std::string& prefix) const;
};

} // namespace postwick::test
