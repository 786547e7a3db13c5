/*
 * Checks the store that keeps box profiles in one JSON file. The tests cover loading, saving after
 * changes, observers, damaged files, missing folders, failed saves and a process killed mid-write.
 * Each test works in its own temporary directory and builds a BoxStore on a path there. The store
 * reads the file when it is built, so a second store on the same path shows what was saved. The
 * helpers read and list the folder directly, so each test can check the bytes on disk as well as
 * the list in memory.
 */
#include "core/stores/BoxStore.h"

#include <csignal>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/platform/AppPaths.h"
#include "support/TemporaryDirectory.h"

using postwick::platform::AppPaths;
using postwick::shipping::BoxProfile;
using postwick::stores::BoxStore;
using postwick::test::TemporaryDirectory;
namespace fs = std::filesystem;

namespace {

void writeFile(const fs::path& path, std::string_view bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string readFile(const fs::path& path)
{
    // A missing file reads as the marker '<no file>', so it cannot pass for an empty file.
    return AppPaths::readFile(path).value_or("<no file>");
}

std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        files.push_back(entry.path().filename());
    }
    // directory_iterator has no set order, so the names are sorted before tests compare positions.
    std::sort(files.begin(), files.end());
    return files;
}

// The id is upper-case so that lookups by its lower-case form can be tested.
const BoxProfile shoeBox{
    .id = "6F9619FF-8B86-D011-B42D-00C04FC964FF", .name = "ULINE S-4122", .length = "12", .width = "10", .height = "4"};

} // namespace

TEST(BoxStoreTest, Construct_NoFile_EmptyAndWritesNothing)
{
    TemporaryDirectory folder;
    const BoxStore store(folder / BoxStore::fileName);
    EXPECT_TRUE(store.profiles().empty());
    // Only building a store must not create the file.
    EXPECT_TRUE(filesIn(folder.path()).empty());
}

TEST(BoxStoreTest, Changes_RoundTripThroughTheFile)
{
    TemporaryDirectory folder;
    const fs::path file = folder / BoxStore::fileName;
    int changes = 0;
    int removedObserverChanges = 0;
    {
        BoxStore store(file);
        // This observer ends at 4: the two adds, the setProfiles and the remove each notify once.
        store.addObserver([&] { ++changes; });
        const auto removed = store.addObserver([&] { ++removedObserverChanges; });
        const BoxProfile first = store.add();
        // The removed observer saw only the first add.
        store.removeObserver(removed);
        const BoxProfile second = store.add();
        EXPECT_EQ(first.name, "New Box");
        EXPECT_EQ(second.name, "New Box");
        EXPECT_NE(first.id, second.id);
        EXPECT_EQ(first.dimsDisplay(), "no dims");

        auto edited = store.profiles();
        edited[0].name = "Coin flat";
        edited[0].length = "10";
        edited.push_back(shoeBox);
        store.setProfiles(edited);
        store.remove(second.id);
        EXPECT_EQ(changes, 4);
        EXPECT_EQ(removedObserverChanges, 1);
    }

    const nlohmann::json saved = nlohmann::json::parse(readFile(file));
    ASSERT_TRUE(saved.is_array());
    ASSERT_EQ(saved.size(), 2U);
    EXPECT_EQ(saved[1],
              (nlohmann::json{
                  {"id", shoeBox.id}, {"name", "ULINE S-4122"}, {"length", "12"}, {"width", "10"}, {"height", "4"}}));

    const BoxStore reloaded(file);
    ASSERT_EQ(reloaded.profiles().size(), 2U);
    EXPECT_EQ(reloaded.profiles()[0].name, "Coin flat");
    // Empty dimensions stay as empty slots, so a length of 10 alone shows as 10××".
    EXPECT_EQ(reloaded.profiles()[0].dimsDisplay(), "10××\"");
    EXPECT_EQ(reloaded.profiles()[1], shoeBox);
    EXPECT_EQ(reloaded.profiles()[1].dimsDisplay(), "12×10×4\"");
    ASSERT_NE(reloaded.find(shoeBox.id), nullptr);
    EXPECT_EQ(reloaded.find(shoeBox.id)->name, "ULINE S-4122");
}

TEST(BoxStoreTest, Remove_UnknownId_KeepsListAndStillWrites)
{
    TemporaryDirectory folder;
    const fs::path file = folder / BoxStore::fileName;
    writeFile(file, "[]");
    BoxStore store(file);
    EXPECT_TRUE(store.profiles().empty());
    // The file is deleted, so its reappearance proves remove wrote it even though nothing matched.
    fs::remove(file);

    store.remove("00000000-0000-0000-0000-000000000000");
    EXPECT_TRUE(store.profiles().empty());
    EXPECT_EQ(readFile(file), "[]");
}

TEST(BoxStoreTest, DamagedFile_IsMovedAsideBeforeTheNextSave)
{
    // Each file is unreadable in its own way: a missing height key, an id that is not a UUID, JSON
    // cut off mid-key, and stray bytes before the list.
    const std::string damaged[] = {
        R"([{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "name": "A", "length": "1", "width": "2"}])",
        R"([{"id": "not-a-uuid", "name": "A", "length": "1", "width": "2", "height": "3"}])",
        R"([{"id": "6F9619FF-8B86-D011-B42D-00C04FC964FF", "name": "A", "length": "1", "width": "2", "hei)",
        "\xFF\xFE[]",
    };
    for (const std::string& bytes : damaged) {
        TemporaryDirectory folder;
        const fs::path file = folder / BoxStore::fileName;
        writeFile(file, bytes);

        BoxStore store(file);
        EXPECT_TRUE(store.profiles().empty()) << bytes;
        EXPECT_EQ(readFile(file), bytes) << "loading alone leaves the file as it is";

        store.setProfiles({shoeBox});
        const auto files = filesIn(folder.path());
        // The new file sorts first because its name is a prefix of the moved-aside copy's name.
        ASSERT_EQ(files.size(), 2U) << bytes;
        EXPECT_EQ(files[0], BoxStore::fileName);
        EXPECT_TRUE(files[1].string().starts_with("box_profiles.json.corrupt-")) << files[1];
        EXPECT_EQ(readFile(folder / files[1]), bytes);

        const BoxStore reloaded(file);
        EXPECT_EQ(reloaded.profiles(), std::vector<BoxProfile>{shoeBox});
    }
}

TEST(BoxStoreTest, FindAndRemove_IdInEitherCase_SameBox)
{
    TemporaryDirectory folder;
    BoxStore store(folder / BoxStore::fileName);
    BoxProfile odd = shoeBox;
    odd.id = "not-a-uuid";
    store.setProfiles({shoeBox, odd});

    // Lookup ignores case for UUID ids, but an id that is not a UUID must match exactly.
    const std::string lower = "6f9619ff-8b86-d011-b42d-00c04fc964ff";
    ASSERT_NE(store.find(lower), nullptr);
    EXPECT_EQ(store.find(lower)->name, shoeBox.name);
    EXPECT_EQ(store.find("NOT-A-UUID"), nullptr);
    EXPECT_NE(store.find("not-a-uuid"), nullptr);

    store.remove(lower);
    EXPECT_EQ(store.profiles(), std::vector<BoxProfile>{odd});
}

TEST(BoxStoreTest, Save_FolderMissing_CreatedPrivateAndSaved)
{
    TemporaryDirectory folder;
    const fs::path file = folder / "data" / "Postwick" / BoxStore::fileName;
    BoxStore store(file);
    store.setProfiles({shoeBox});

    EXPECT_EQ(BoxStore(file).profiles(), std::vector<BoxProfile>{shoeBox});
    for (const fs::path& created : {file.parent_path(), file.parent_path().parent_path()}) {
        // Both folders the store created must be readable, writable and searchable by their owner
        // alone.
        EXPECT_EQ(fs::status(created).permissions(), fs::perms::owner_all) << created;
    }
}

TEST(BoxStoreTest, Save_Fails_ReportsAndKeepsTheListInMemory)
{
    TemporaryDirectory folder;
    // A file where the folder should be: the folder cannot be made.
    writeFile(folder / "occupied", "");
    BoxStore store(folder / "occupied" / BoxStore::fileName);
    std::vector<std::string> failures;
    // One failed save is expected to call the handler once, with an error that has text.
    store.setSaveFailureHandler([&](const postwick::Error& error) { failures.emplace_back(error.what()); });

    store.setProfiles({shoeBox});
    EXPECT_EQ(store.profiles(), std::vector<BoxProfile>{shoeBox});
    ASSERT_EQ(failures.size(), 1U);
    EXPECT_FALSE(failures[0].empty());
}

TEST(BoxStoreTest, Save_ProcessKilledWhileWriting_LeavesTheOldFileIntact)
{
    TemporaryDirectory folder;
    const fs::path file = folder / BoxStore::fileName;
    BoxStore(file).setProfiles({shoeBox});
    const std::string before = readFile(file);

    // A child process saves a much longer list under a file-size limit, so the kernel kills it
    // in the middle of writing, before the new file can take the old one's place.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Core dumps are turned off so the killed child leaves no dump. The 256-byte size limit is
        // far below what fifty profiles need.
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small{256, 256};
        setrlimit(RLIMIT_FSIZE, &small);
        BoxStore store(file);
        std::vector<BoxProfile> many(50, shoeBox);
        store.setProfiles(many);
        // _exit skips the test framework's exit-time cleanup in the child. Reaching it would mean
        // the child was not killed.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the child was not stopped while writing";
    // Writing past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process.
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);

    // The one-box file must survive byte for byte, so the new list cannot have been written into
    // it directly.
    EXPECT_EQ(readFile(file), before);
    const BoxStore reloaded(file);
    EXPECT_EQ(reloaded.profiles(), std::vector<BoxProfile>{shoeBox});
    // The half-written temporary file stays behind, as after a real crash, and is not read.
    EXPECT_EQ(filesIn(folder.path()).size(), 2U);
}
