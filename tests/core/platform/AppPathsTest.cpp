/*
 * Tests AppPaths against real folders under a per-test temporary directory: creation and
 * permissions of the data and temp folders, roots taken from the environment, refusal of a planted
 * link or another user's temp folder, private temp files, and the atomic writers, which must leave
 * no stray files, replace links instead of following them, and keep old content when a rename
 * fails. It also covers moving a corrupt file aside and reading files. Permissions are checked
 * with lstat so a link is never judged by its target.
 */
#include "core/platform/AppPaths.h"

#include <fstream>
#include <optional>
#include <set>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/Error.h"
#include "support/ScopedEnvironment.h"
#include "support/TemporaryDirectory.h"

namespace postwick::platform {
namespace {

namespace fs = std::filesystem;
using postwick::test::ScopedEnvironment;
using postwick::test::TemporaryDirectory;

// lstat reports a link's own mode instead of its target's, and the mask keeps the permission,
// setuid, setgid and sticky bits.
unsigned mode(const fs::path& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Writes raw bytes without AppPaths, so fixtures do not depend on the code under test.
void writeFile(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

// Lists every entry of a folder, which lets tests prove that no temporary file was left behind.
std::set<std::string> namesIn(const fs::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Each test gets a fresh directory whose share and tmp roots do not exist yet, so creation is
// tested as well.
class AppPathsTest : public ::testing::Test {
protected:
    TemporaryDirectory m_dir;
    AppPaths m_paths{m_dir / "share", m_dir / "tmp"};
};

// The missing root is created along the way, and the app folder must come out mode 0700.
TEST_F(AppPathsTest, DataFolder_MissingRoot_CreatesFolderPrivate)
{
    const fs::path folder = m_paths.dataFolder();
    EXPECT_EQ(folder, m_dir / "share" / "Postwick");
    EXPECT_TRUE(fs::is_directory(folder));
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(m_paths.dataFile("error_log.json"), folder / "error_log.json");
}

// HOME and TMPDIR point into the test directory for this scope; an absolute XDG_DATA_HOME is taken
// as the data root, and the temp folder sits directly under TMPDIR.
TEST(AppPathsEnvironmentTest, DefaultRoots_FollowEnvironment)
{
    TemporaryDirectory dir;
    const ScopedEnvironment home("HOME", (dir / "home").c_str());
    const ScopedEnvironment tmp("TMPDIR", (dir / "t").c_str());
    {
        const ScopedEnvironment xdg("XDG_DATA_HOME", (dir / "xdg").c_str());
        EXPECT_EQ(AppPaths().dataRoot(), dir / "xdg");
        EXPECT_EQ(AppPaths().tempFolder().parent_path(), dir / "t");
    }
    // A relative XDG_DATA_HOME is invalid and ignored, as is an unset one.
    for (const char* value : {"relative/share", static_cast<const char*>(nullptr)}) {
        // Both a relative value and no value must fall back to HOME/.local/share.
        const ScopedEnvironment xdg("XDG_DATA_HOME", value);
        EXPECT_EQ(AppPaths().dataRoot(), dir / "home" / ".local" / "share");
    }
}

// The folder name includes the effective user id; after it is loosened to 0755, a second call
// returns the same folder with 0700 restored.
TEST_F(AppPathsTest, TempFolder_IsPerUserAndPrivate)
{
    const fs::path folder = m_paths.tempFolder();
    EXPECT_EQ(folder, m_dir / "tmp" / ("postwick-" + std::to_string(geteuid())));
    EXPECT_EQ(mode(folder), 0700u);

    fs::permissions(folder, fs::perms(0755));
    EXPECT_EQ(m_paths.tempFolder(), folder);
    EXPECT_EQ(mode(folder), 0700u);
}

// A link planted at the temp folder's name must make file creation throw without writing anything
// into the link's target.
TEST_F(AppPathsTest, TempFolder_PlantedLinkOrForeignFolder_Refused)
{
    const fs::path folder = m_dir / "tmp" / ("postwick-" + std::to_string(geteuid()));
    fs::create_directories(m_dir / "tmp");
    fs::create_directory(m_dir / "elsewhere");
    fs::create_directory_symlink(m_dir / "elsewhere", folder);
    EXPECT_THROW((void)m_paths.createTempFile("postwick-", ".zpl", "x"), SystemError);
    EXPECT_TRUE(fs::is_empty(m_dir / "elsewhere"));

    // Changing a folder's owner needs root, so the foreign-owner half is skipped for ordinary
    // users.
    if (geteuid() != 0) {
        GTEST_SKIP() << "a folder of another user needs root to make";
    }
    fs::remove(folder);
    fs::create_directory(folder);
    // Gives the folder another owner; the temp folder lookup must then refuse it.
    ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
    EXPECT_THROW((void)m_paths.tempFolder(), SystemError);
}

// The bytes contain a NUL, so the check covers binary content; each call picks a new six-character
// part between prefix and suffix, the file is 0600, and a prefix that climbs out with ".." is
// refused.
TEST_F(AppPathsTest, CreateTempFile_NewPrivateFileHoldingBytes)
{
    const std::string bytes("^XA\0^XZ", 7);
    const fs::path first = m_paths.createTempFile("postwick-", ".zpl", bytes);
    const fs::path second = m_paths.createTempFile("postwick-", ".zpl", bytes);

    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), m_paths.tempFolder());
    EXPECT_THAT(first.filename().string(), ::testing::MatchesRegex("postwick-.{6}\\.zpl"));
    EXPECT_EQ(mode(first), 0600u);
    EXPECT_EQ(AppPaths::readFile(first), bytes);
    EXPECT_THROW((void)m_paths.createTempFile("../escape-", ""), SystemError);
}

// Replacing the file resets a loosened 0644 back to 0600, and only the target name remains in the
// folder afterwards.
TEST_F(AppPathsTest, WriteAtomically_ReplacesFilePrivatelyWithoutLeftovers)
{
    const fs::path file = m_dir / "profiles.json";
    AppPaths::writeAtomically(file, "first");
    EXPECT_EQ(AppPaths::readFile(file), "first");
    EXPECT_EQ(mode(file), 0600u);
    fs::permissions(file, fs::perms(0644));

    AppPaths::writeAtomically(file, "second");

    EXPECT_EQ(AppPaths::readFile(file), "second");
    EXPECT_EQ(mode(file), 0600u);
    EXPECT_EQ(namesIn(m_dir.path()), std::set<std::string>{"profiles.json"});
}

// An export is for other programs: the umask decides a new file's mode, a replaced file keeps
// its own; a link in its place is replaced, not followed.
TEST_F(AppPathsTest, WriteSharedAtomically_ModeOfTheUmaskOrOfTheReplacedFile)
{
    struct Case {
        const char* what;
        mode_t umask;
        std::optional<fs::perms> replaced;
        mode_t expected;
    };
    const Case cases[] = {
        {"new, umask 022", 022, std::nullopt, 0644},
        {"new, umask 027", 027, std::nullopt, 0640},
        {"new, umask 077", 077, std::nullopt, 0600},
        {"replacing 0664 under umask 077", 077, fs::perms(0664), 0664},
        {"replacing 0600 under umask 022", 022, fs::perms(0600), 0600},
    };
    // The file is removed each round so cases do not carry over, and the umask is restored
    // straight after the write so later tests keep theirs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = m_dir / "Mail Log Export.csv";
        fs::remove(file);
        if (c.replaced) {
            AppPaths::writeAtomically(file, "old");
            fs::permissions(file, *c.replaced);
        }
        const mode_t before = ::umask(c.umask);
        AppPaths::writeSharedAtomically(file, "new");
        ::umask(before);
        EXPECT_EQ(AppPaths::readFile(file), "new");
        EXPECT_EQ(mode(file), c.expected);
        EXPECT_EQ(namesIn(m_dir.path()), std::set<std::string>{"Mail Log Export.csv"});
    }

    // The link is replaced by a regular file while its target keeps both its content and its 0600
    // mode.
    const fs::path target = m_dir / "elsewhere.csv";
    AppPaths::writeAtomically(target, "kept");
    const fs::path link = m_dir / "Mail Log Export.csv";
    fs::remove(link);
    fs::create_symlink(target, link);
    AppPaths::writeSharedAtomically(link, "new");
    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(AppPaths::readFile(target), "kept");
    EXPECT_EQ(mode(target), 0600u);
}

TEST_F(AppPathsTest, WriteAtomically_RenameImpossible_OldContentIntact)
{
    // A non-empty folder cannot be renamed over: the write must fail and leave it alone.
    const fs::path target = m_dir / "box_profiles.json";
    fs::create_directory(target);
    writeFile(target / "inside", "keep");

    EXPECT_THROW(AppPaths::writeAtomically(target, "new"), SystemError);

    EXPECT_EQ(AppPaths::readFile(target / "inside"), "keep");
    EXPECT_EQ(namesIn(m_dir.path()), std::set<std::string>{"box_profiles.json"});
    // A missing parent folder makes the write throw too, rather than creating the folder.
    EXPECT_THROW(AppPaths::writeAtomically(m_dir / "missing" / "file.json", "x"), SystemError);
}

// Writes go to a path relative to a root; links inside or at the root, a file used as a folder, a
// missing folder and a ".." step are all refused, while a link at the final name is replaced.
TEST_F(AppPathsTest, WriteAtomicallyBelow_OnlyThroughRealFolders)
{
    const fs::path root = m_dir / "app";
    const fs::path elsewhere = m_dir / "elsewhere";
    fs::create_directories(root / "real");
    fs::create_directories(elsewhere / "bin");
    writeFile(root / "file", "x");
    fs::create_directory_symlink(elsewhere / "bin", root / "bin");
    fs::create_directory_symlink(root, m_dir / "app-link");

    AppPaths::writeAtomicallyBelow(root, "real/config.json", "{}");
    EXPECT_EQ(AppPaths::readFile(root / "real" / "config.json"), "{}");
    EXPECT_EQ(mode(root / "real" / "config.json"), 0600u);
    EXPECT_EQ(namesIn(root / "real"), std::set<std::string>{"config.json"});
    // A link at the file's own name is replaced, not followed.
    fs::create_symlink(elsewhere / "target.json", root / "real" / "linked.json");
    AppPaths::writeAtomicallyBelow(root, "real/linked.json", "new");
    EXPECT_FALSE(fs::is_symlink(root / "real" / "linked.json"));
    EXPECT_FALSE(fs::exists(elsewhere / "target.json"));

    // Each of these throws, and the checks below show nothing landed behind the links and the
    // earlier file is unchanged.
    for (const auto& [folder, relative] : std::vector<std::pair<fs::path, fs::path>>{
             {root, "bin/config.json"},
             {m_dir / "app-link", "real/config.json"},
             {root, "file/config.json"},
             {root, "missing/config.json"},
             {root, "real/../bin/config.json"},
         }) {
        SCOPED_TRACE((folder / relative).string());
        EXPECT_THROW(AppPaths::writeAtomicallyBelow(folder, relative, "x"), SystemError);
    }
    EXPECT_EQ(namesIn(elsewhere / "bin"), std::set<std::string>{});
    EXPECT_EQ(AppPaths::readFile(root / "real" / "config.json"), "{}");
}

// The renamed copy gets a UTC timestamp suffix; a second move in the same second still gets a
// distinct name, as the trailing ".*" in the pattern allows, and moving a missing file returns an
// empty path.
TEST_F(AppPathsTest, MoveAside_RenamesWithTimeAndNeverOverwrites)
{
    const fs::path file = m_dir / "error_log.json";
    writeFile(file, "{broken");
    const fs::path first = AppPaths::moveAside(file);
    writeFile(file, "[broken");
    const fs::path second = AppPaths::moveAside(file);

    EXPECT_FALSE(fs::exists(file));
    EXPECT_THAT(first.filename().string(), ::testing::MatchesRegex("error_log\\.json\\.corrupt-[0-9]{8}T[0-9]{6}Z.*"));
    EXPECT_NE(first, second);
    EXPECT_EQ(AppPaths::readFile(first), "{broken");
    EXPECT_EQ(AppPaths::readFile(second), "[broken");
    EXPECT_EQ(AppPaths::moveAside(file), fs::path());
}

// A missing file gives nullopt, while any other failure, such as reading a folder, throws.
TEST_F(AppPathsTest, ReadFile_MissingGivesNothingOtherFailuresThrow)
{
    const std::string bytes("a\0b", 3);
    writeFile(m_dir / "f", bytes);
    EXPECT_EQ(AppPaths::readFile(m_dir / "f"), bytes);
    EXPECT_EQ(AppPaths::readFile(m_dir / "none"), std::nullopt);
    EXPECT_THROW((void)AppPaths::readFile(m_dir.path()), SystemError);
}

} // namespace
} // namespace postwick::platform
