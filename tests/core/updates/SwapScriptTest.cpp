/*
 * Tests the update swap script by running it for real under /bin/sh. The script gets a process id
 * to wait for, the installed folder, the unpacked new folder and the staging folder. Each fake
 * installation's program only writes its version and arguments into a marker file, so the test can
 * see which program the script started and with what. The fixture writes the script and the new
 * version 2 in its constructor. Each test builds the installed copy, runs swap, and then checks
 * the exit status, the marker, the VERSION file and what remains in the parent folder.
 */
#include "core/updates/SwapScript.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/platform/AppPaths.h"
#include "core/platform/PosixProcessRunner.h"
#include "support/TemporaryDirectory.h"

namespace postwick::updates {
namespace {

namespace fs = std::filesystem;

// The script run for real by /bin/sh on installations whose program only writes a marker.
class SwapScriptTest : public ::testing::Test {
protected:
    SwapScriptTest()
    {
        // Writes the script to a file before every test. makeApp then builds the new installation
        // inside the staging folder.
        platform::AppPaths::writeAtomically(script, swapScript());
        makeApp(newApp, "2");
    }

    // Builds a folder with VERSION and an executable bin/postwick. That program writes "v<version>
    // <arguments>" into the marker, so "v2 \n" means version 2 started with no arguments.
    void makeApp(const fs::path& app, const std::string& version) const
    {
        fs::create_directories(app / "bin");
        platform::AppPaths::writeAtomically(app / "VERSION", version);
        platform::AppPaths::writeAtomically(app / "bin" / "postwick",
                                            "#!/bin/sh\necho \"v" + version + " $*\" > '" + marker.string() + "'\n");
        fs::permissions(app / "bin" / "postwick", fs::perms::owner_all);
    }

    // Runs the script with the pid, the installed folder, the new folder and the staging folder,
    // in that order, and returns its exit status.
    int swap(const fs::path& installed)
    {
        platform::PosixProcessRunner runner;
        // A process id no process has: the script does not wait.
        return runner.run("/bin/sh", {script.string(), "99999999", installed.string(), newApp.string(), stage.string()})
            .exitStatus;
    }

    // What the started program wrote; empty when nothing started within a few seconds.
    [[nodiscard]] std::string started() const
    {
        // Polls every 20 ms for up to 10 seconds, because the script may start the program in the
        // background after it exits.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (auto text = platform::AppPaths::readFile(marker); text && !text->empty()) {
                return *text;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return {};
    }

    [[nodiscard]] std::vector<std::string> namesIn(const fs::path& where) const
    {
        std::vector<std::string> names;
        for (const auto& item : fs::directory_iterator(where)) {
            names.push_back(item.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    // Members are initialized in declaration order, so folder must come first, and each path is
    // built from the ones above it.
    test::TemporaryDirectory folder;
    fs::path opt = folder / "opt";
    fs::path stage = opt / ".pwupdate-1";
    fs::path script = folder / "swap.sh";
    fs::path newApp = stage / "unpacked" / "Postwick.app";
    fs::path marker = folder / "marker";
};

TEST_F(SwapScriptTest, Swap_PutsTheNewInstallationInPlaceAndStartsIt)
{
    const fs::path installed = opt / "Postwick.app";
    makeApp(installed, "1");
    platform::AppPaths::writeAtomically(installed / "bin" / "postwick-config.json", "{}");
    EXPECT_EQ(swap(installed), 0);
    EXPECT_EQ(started(), "v2 \n");
    EXPECT_EQ(*platform::AppPaths::readFile(installed / "VERSION"), "2");
    // The new folder has replaced the old one instead of being moved inside it, and the staging
    // folder and the set-aside old copy are gone.
    EXPECT_FALSE(fs::exists(installed / "Postwick.app"));
    EXPECT_EQ(namesIn(opt), std::vector<std::string>{"Postwick.app"});
}

TEST_F(SwapScriptTest, Swap_MoveAsideFails_OldProgramReportsIt)
{
    // With ".old-<pid>" added, the name no longer fits in a directory entry, even for root.
    const fs::path installed = opt / (std::string(248, 'P') + ".app");
    makeApp(installed, "1");
    EXPECT_EQ(swap(installed), 1);
    EXPECT_EQ(started(), "v1 --update-failed\n");
    EXPECT_EQ(*platform::AppPaths::readFile(installed / "VERSION"), "1");
    // The new folder is left in staging, and the old program is started with --update-failed.
    EXPECT_TRUE(fs::exists(newApp));
    EXPECT_FALSE(fs::exists(installed / "Postwick.app"));
}

TEST_F(SwapScriptTest, Swap_RefusesAMissingNewFolderOrATargetThatIsNoInstallation)
{
    const fs::path plain = opt / "postwick";
    makeApp(plain, "1");
    // A folder named postwick instead of Postwick.app is refused, even though it holds the same
    // files.
    EXPECT_EQ(swap(plain), 1);
    EXPECT_EQ(*platform::AppPaths::readFile(plain / "VERSION"), "1");

    const fs::path installed = opt / "Postwick.app";
    makeApp(installed, "1");
    fs::remove_all(newApp);
    EXPECT_EQ(swap(installed), 1);
    EXPECT_EQ(*platform::AppPaths::readFile(installed / "VERSION"), "1");
    // When the new folder is missing, the script refuses and starts nothing, so no marker is
    // written.
    EXPECT_FALSE(fs::exists(marker));
}

} // namespace
} // namespace postwick::updates
