/*
 * Stages an update beside an installed app and checks the result. Each stage call makes a fresh
 * stage folder with create, writes a zip into it and signs it as asked. It then hands the zip and
 * signature to stage, with the trusted key, the expected version and the installation. Stage
 * verifies the signature, unpacks the app, keeps its links inside it, brings over the site config
 * and writes the swap script. Tests inspect the stage folder afterwards, even after a throw,
 * through the stageFolder member.
 */
#include "core/updates/UpdateStaging.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/Error.h"
#include "core/platform/AppPaths.h"
#include "core/updates/SwapScript.h"
#include "support/TemporaryDirectory.h"
#include "support/UpdateRelease.h"

namespace postwick::updates {
namespace {

namespace fs = std::filesystem;
using test::ArchiveEntry;
using Kind = ArchiveEntry::Kind;

class UpdateStagingTest : public ::testing::Test {
protected:
    // folder is declared before installation and release, so both can be built from it here;
    // reordering the members would hand them an unset path.
    UpdateStagingTest()
        : release(folder.path())
    {
        fs::create_directories(installation / "bin");
        // This is the site config the staged app must carry over. The refusal tests also check
        // that it never lands beside the installation.
        platform::AppPaths::writeAtomically(installation / "bin" / "postwick-config.json", R"({"site":true})");
    }

    // Stages entries as v2, signed with the release key unless told otherwise.
    StagedUpdate stage(const std::vector<ArchiveEntry>& entries, const std::string& signature = "release")
    {
        // create removes any earlier stage, so each call in a loop starts from an empty folder.
        stageFolder = UpdateStaging::create(installation);
        const fs::path zip = stageFolder / "update.zip";
        test::UpdateRelease::writeZip(zip, entries);
        std::string bytes;
        // "release" signs with the trusted key, and "foreign" with a second signer in its own
        // folder. "short" keeps only 63 bytes of a good signature. Any other word, such as "none",
        // leaves the signature empty.
        if (signature == "release") {
            release.sign(zip);
            bytes = *platform::AppPaths::readFile(zip.string() + ".sig");
        }
        else if (signature == "foreign") {
            fs::create_directories(folder / "other");
            test::UpdateRelease other(folder / "other");
            other.sign(zip);
            bytes = *platform::AppPaths::readFile(zip.string() + ".sig");
        }
        else if (signature == "short") {
            release.sign(zip);
            bytes = platform::AppPaths::readFile(zip.string() + ".sig")->substr(0, 63);
        }
        // The trusted key is always the fixture's release key, so only "release" can pass
        // verification.
        return UpdateStaging::stage({stageFolder, zip, bytes, release.publicKey(), "2.0", installation});
    }

    test::TemporaryDirectory folder;
    fs::path installation = folder / "opt" / "Postwick.app";
    test::UpdateRelease release;
    fs::path stageFolder;
};

TEST_F(UpdateStagingTest, Stage_SignedRelease_NewAppReadyWithSiteConfigAndScript)
{
    auto entries = test::UpdateRelease::app("2.0");
    // 04755 is 0755 plus the set-uid bit, which staging must drop.
    entries.push_back({"Postwick.app/bin/helper", Kind::File, "x", 04755}); // set-uid in the archive
    entries.push_back({"Postwick.app/lib/", Kind::Folder, "", 0755});
    entries.push_back({"Postwick.app/lib/current", Kind::Symlink, "../bin/helper"});
    // Links through links that end inside the app are kept.
    entries.push_back({"Postwick.app/libs", Kind::Symlink, "lib"});
    // helper leads to libs/current, which is lib/current. That is ../bin/helper from lib, which is
    // bin/helper inside the app, so reading helper gives "x".
    entries.push_back({"Postwick.app/helper", Kind::Symlink, "libs/current"});
    // libs/../bin resolves as lib/../bin, which is bin, so up/postwick exists.
    entries.push_back({"Postwick.app/up", Kind::Symlink, "libs/../bin"});
    const StagedUpdate staged = stage(entries);

    EXPECT_EQ(staged.app, stageFolder / "unpacked" / "Postwick.app");
    // Three parents up from the staged app is the folder holding the installation, so the stage
    // sits next to it.
    EXPECT_EQ(staged.app.parent_path().parent_path().parent_path(), installation.parent_path());
    EXPECT_EQ(*platform::AppPaths::readFile(staged.app / "bin" / "postwick-config.json"), R"({"site":true})");
    struct stat info {};
    ASSERT_EQ(::stat((staged.app / "bin" / "postwick").c_str(), &info), 0);
    // The executable bit of the release's program survives unpacking.
    EXPECT_NE(info.st_mode & S_IXUSR, 0U);
    ASSERT_EQ(::stat((staged.app / "bin" / "helper").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & (S_ISUID | S_ISGID), 0U);
    EXPECT_EQ(fs::read_symlink(staged.app / "lib" / "current"), "../bin/helper");
    EXPECT_EQ(*platform::AppPaths::readFile(staged.app / "helper"), "x");
    EXPECT_TRUE(fs::exists(staged.app / "up" / "postwick"));

    EXPECT_EQ(staged.script, stageFolder / "swap.sh");
    EXPECT_EQ(*platform::AppPaths::readFile(staged.script), swapScript());
    ASSERT_EQ(::stat(staged.script.c_str(), &info), 0);
    // Both the script and its folder are owner-only.
    EXPECT_EQ(info.st_mode & 07777, 0700U);
    ASSERT_EQ(::stat(stageFolder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0700U);
}

TEST_F(UpdateStagingTest, Stage_RefusedReleases_FailBeforeOrWhileUnpacking)
{
    const auto good = test::UpdateRelease::app("2.0");
    // Each with() case is the good release plus the given entries, so the extra entries alone
    // decide the outcome.
    auto with = [&good](std::vector<ArchiveEntry> extra) {
        auto entries = good;
        entries.insert(entries.end(), extra.begin(), extra.end());
        return entries;
    };
    struct Case {
        const char* what;
        std::vector<ArchiveEntry> entries;
        std::string signature;
        int code;
        std::string text;
    };
    // Builds a link whose target reads as inside by its text only. bin's target collapses to x/y,
    // but x/y/z/w/s points at the app root, so the real path climbs from there. linkFirst puts bin
    // before the link it passes through, so the check cannot depend on the order entries are
    // unpacked.
    const auto chained = [](bool linkFirst) {
        std::vector<ArchiveEntry> entries = {{"Postwick.app/", Kind::Folder, "", 0755},
                                             {"Postwick.app/VERSION", Kind::File, "2.0\n"},
                                             {"Postwick.app/x/y/z/w/", Kind::Folder, "", 0755}};
        const ArchiveEntry toApp{"Postwick.app/x/y/z/w/s", Kind::Symlink, "../../../.."};
        const ArchiveEntry bin{"Postwick.app/bin", Kind::Symlink, "x/y/z/w/s/../../.."};
        entries.push_back(linkFirst ? bin : toApp);
        entries.push_back(linkFirst ? toApp : bin);
        return entries;
    };
    // All three signature cases expect code 12 and this text.
    const std::string notSigned = "The downloaded update isn't signed by the developer of this copy of Postwick.";
    // The app must be a folder at the top of the archive. A VERSION other than the requested 2.0
    // is refused with its own code.
    const std::vector<Case> cases = {
        {"no signature", good, "none", 12, notSigned},
        {"short signature", good, "short", 12, notSigned},
        {"another key's signature", good, "foreign", 12, notSigned},
        {"dot-dot", with({{"Postwick.app/../../evil", Kind::File, "x"}}), "release", 10, "evil"},
        {"absolute path", with({{"/tmp/evil", Kind::File, "x"}}), "release", 10, "absolute"},
        {"escaping link", with({{"Postwick.app/out", Kind::Symlink, "../../x"}}), "release", 10, "outside"},
        {"absolute link", with({{"Postwick.app/out", Kind::Symlink, "/etc/passwd"}}), "release", 10, "outside"},
        // Each target reads as inside by its text; through the link before it, the second
        // leads three folders above the app.
        {"link through a link", chained(false), "release", 10, "outside"},
        {"link through a link unpacked after it", chained(true), "release", 10, "outside"},
        {"app in a sub-folder",
         {{"release/", Kind::Folder},
          {"release/Postwick.app/", Kind::Folder},
          {"release/Postwick.app/VERSION", Kind::File, "2.0"}},
         "release",
         10,
         "The update archive didn't contain an app."},
        {"app is a file",
         {{"Postwick.app", Kind::File, "2.0"}},
         "release",
         10,
         "The update archive didn't contain an app."},
        {"another version", test::UpdateRelease::app("2.1"), "release", 13,
         "The update archive holds a different version than v2.0."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Whichever way stage ends, the case's stage folder is left for the checks below.
        try {
            (void)stage(c.entries, c.signature);
            // Reached only if stage returned instead of throwing.
            ADD_FAILURE() << "staged";
        }
        catch (const PostwickError& error) {
            EXPECT_EQ(error.code(), c.code);
            EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
        }
        // Whatever the refusal, no swap script exists, and nothing was written above the app or
        // beside the installation.
        EXPECT_FALSE(fs::exists(stageFolder / "swap.sh"));
        EXPECT_FALSE(fs::exists(folder / "evil"));
        EXPECT_FALSE(fs::exists(folder / "opt" / "evil"));
        EXPECT_FALSE(fs::exists(folder / "opt" / "postwick-config.json"));
        // A signature refusal comes before unpacking, so nothing was unpacked.
        if (c.code == 12) {
            EXPECT_FALSE(fs::exists(stageFolder / "unpacked"));
        }
    }
}

TEST_F(UpdateStagingTest, Stage_BinIsALinkInsideTheApp_SiteConfigNotWrittenThroughIt)
{
    std::vector<ArchiveEntry> entries = {{"Postwick.app/", Kind::Folder, "", 0755},
                                         {"Postwick.app/VERSION", Kind::File, "2.0\n"},
                                         {"Postwick.app/libexec/", Kind::Folder, "", 0755},
                                         {"Postwick.app/bin", Kind::Symlink, "libexec"}};
    // bin links to libexec within the app, so copying the site config into bin would write through
    // the link. stage throws instead, leaving libexec without a config and bin still a link.
    EXPECT_THROW((void)stage(entries), SystemError);
    const fs::path app = stageFolder / "unpacked" / "Postwick.app";
    EXPECT_FALSE(fs::exists(app / "libexec" / "postwick-config.json"));
    EXPECT_TRUE(fs::is_symlink(app / "bin"));
    EXPECT_FALSE(fs::exists(stageFolder / "swap.sh"));
}

TEST_F(UpdateStagingTest, Create_RemovesLeftoverStagesOnly)
{
    // The first stage gets an unpacked app, so create must remove a folder that is not empty.
    const fs::path first = UpdateStaging::create(installation);
    fs::create_directories(first / "unpacked" / "Postwick.app");
    fs::create_directories(installation.parent_path() / "keep-me");
    // A second create removes the earlier stage. It leaves other folders beside the installation,
    // and the installation itself, in place.
    const fs::path second = UpdateStaging::create(installation);
    EXPECT_NE(first, second);
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(second));
    EXPECT_TRUE(fs::exists(installation.parent_path() / "keep-me"));
    EXPECT_TRUE(fs::exists(installation / "bin" / "postwick-config.json"));
}

} // namespace
} // namespace postwick::updates
