/*
 * Drives SenderStore through a temporary folder, in-memory settings and a deployment config with a
 * seeded return address, checking both what the store holds and what it writes to
 * sender_profiles.json. Each open() builds a fresh store over the same folder. A test therefore
 * writes or removes the file, or changes settings, and then reopens to see how the store loads it.
 * The tests cover the first-run seed, building the first profile from older sender settings,
 * default ids that are absent or unknown, unusable files and how they are set aside, and saving
 * the whole list after adds, removes and assignments.
 */
#include "core/stores/SenderStore.h"

#include <fstream>
#include <sstream>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/platform/AppPaths.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/MemorySettings.h"
#include "core/text/Uuid.h"
#include "support/TemporaryDirectory.h"

namespace postwick::stores {
namespace {

using ::testing::IsEmpty;

// Fixed, well-formed UUIDs for profiles written straight to the file.
constexpr const char* kIdA = "0F8FAD5B-D9CB-469F-A165-70867728950E";
constexpr const char* kIdB = "7C9E6679-7425-40DE-944B-E07FC1F90AE7";

// All ten address keys, each required: the unusable-file case shows that an address lacking one
// makes the whole file fail to decode.
nlohmann::json addressJson(const std::string& name)
{
    return {{"name", name},  {"company", ""},  {"street1", "1 Main"}, {"street2", ""},  {"city", "Town"},
            {"state", "IL"}, {"zip", "10001"}, {"country", "US"},     {"phone", "555"}, {"email", ""}};
}

class SenderStoreTest : public ::testing::Test {
protected:
    // Sets the seed before any test calls open(), since each store is built from this config.
    SenderStoreTest()
    {
        m_config.seedReturnProfileName = "Office";
        m_config.seedReturnAddress = {.name = "Shipping Desk",
                                      .company = "",
                                      .street1 = "100 Seed Ave",
                                      .street2 = "",
                                      .city = "Seedville",
                                      .state = "NY",
                                      .zip = "10001",
                                      .country = "US",
                                      .phone = "555-0100",
                                      .email = "desk@example.com"};
    }

    // Each call constructs a new store, which loads or creates the file on the spot.
    std::unique_ptr<SenderStore> open() { return std::make_unique<SenderStore>(m_paths, m_settings, m_config); }

    std::filesystem::path file() const { return m_folder.path() / "Postwick" / "sender_profiles.json"; }

    // Parses the file as the store last wrote it; nlohmann throws if it is not JSON, which fails
    // the test.
    nlohmann::json fileJson() const
    {
        std::ifstream in(file());
        return nlohmann::json::parse(in);
    }

    // Creates the folder first, since a test may write the file before any store has made it.
    void writeFile(const std::string& text) const
    {
        std::filesystem::create_directories(file().parent_path());
        std::ofstream(file()) << text;
    }

    // Declaration order matters: m_paths is built from m_folder's path, so the folder must come
    // first.
    test::TemporaryDirectory m_folder;
    platform::AppPaths m_paths{m_folder.path(), m_folder.path() / "tmp"};
    platform::MemorySettings m_settings;
    platform::DeploymentConfig m_config;
};

TEST_F(SenderStoreTest, FirstRun_NoOlderSettings_UsesTheSeedAndSavesIt)
{
    auto store = open();
    ASSERT_EQ(store->profiles().size(), 1U);
    const SenderProfile& seed = store->profiles()[0];
    // The seed gets a generated UUID, so only its form is checked.
    EXPECT_TRUE(text::parseUuid(seed.id));
    EXPECT_EQ(seed.name, "Office");
    EXPECT_EQ(seed.address.name, "Shipping Desk");
    EXPECT_EQ(seed.address.street1, "100 Seed Ave");
    EXPECT_EQ(seed.address.country, "US");
    EXPECT_EQ(store->defaultID(), seed.id);
    EXPECT_EQ(store->defaultProfile(), seed);

    const auto json = fileJson();
    EXPECT_EQ(json["defaultID"], seed.id);
    EXPECT_EQ(json["profiles"][0]["address"]["city"], "Seedville");
}

TEST_F(SenderStoreTest, FirstRun_OlderSettings_BuildTheFirstProfileUnlessEmpty)
{
    // Only the name is set among the older keys; the rest of the address comes out empty, the
    // country stays US, and the profile keeps the seed's name.
    m_settings.setValue("sender.name", std::string("Old Name"));
    auto store = open();
    ASSERT_EQ(store->profiles().size(), 1U);
    const auto& address = store->profiles()[0].address;
    EXPECT_EQ(store->profiles()[0].name, "Office");
    EXPECT_EQ(address.name, "Old Name");
    EXPECT_EQ(address.street1, "");
    EXPECT_EQ(address.city, "");
    EXPECT_EQ(address.country, "US");
    // Reading the older settings leaves them in place.
    EXPECT_EQ(m_settings.stringValue("sender.name"), "Old Name");

    // Removing the file makes the next open a first run again.
    std::filesystem::remove(file());
    m_settings.remove("sender.name");
    m_settings.setValue("sender.company", std::string("Old Co"));
    m_settings.setValue("sender.city", std::string("Old City"));
    // Company and city set without a name still give the seed address.
    EXPECT_EQ(open()->profiles()[0].address.name, "Shipping Desk");

    std::filesystem::remove(file());
    for (const auto* key : {"sender.name", "sender.company", "sender.street1", "sender.street2", "sender.city",
                            "sender.state", "sender.zip", "sender.phone", "sender.email"}) {
        // substr(7) drops the seven characters of "sender.", so each value is its field's name:
        // "sender.zip" stores "zip".
        m_settings.setValue(key, std::string(key).substr(7));
    }
    const auto full = open()->profiles()[0].address;
    EXPECT_EQ(full.company, "company");
    EXPECT_EQ(full.street2, "street2");
    EXPECT_EQ(full.state, "state");
    EXPECT_EQ(full.zip, "zip");
    EXPECT_EQ(full.phone, "phone");
    EXPECT_EQ(full.email, "email");
    // No sender.country key is set, so the country stays US.
    EXPECT_EQ(full.country, "US");
}

TEST_F(SenderStoreTest, Load_DefaultMissingOrUnknown)
{
    writeFile(nlohmann::json{{"profiles",
                              {{{"id", kIdA}, {"name", "A"}, {"address", addressJson("a")}},
                               {{"id", kIdB}, {"name", "B"}, {"address", addressJson("b")}}}}}
                  .dump());
    auto store = open();
    ASSERT_EQ(store->profiles().size(), 2U);
    // With no defaultID in the file, the first profile becomes the default and is saved back.
    EXPECT_EQ(store->defaultID(), kIdA);
    EXPECT_EQ(fileJson()["defaultID"], kIdA);

    writeFile(nlohmann::json{
        {"profiles", {{{"id", kIdA}, {"name", "A"}, {"address", addressJson("a")}}}},
        {"defaultID",
         kIdB}}.dump());
    auto unknownDefault = open();
    // An unknown default id is kept as written, while defaultProfile falls back to the first
    // profile.
    EXPECT_EQ(unknownDefault->defaultID(), kIdB);
    EXPECT_EQ(unknownDefault->defaultProfile()->id, kIdA);
}

TEST_F(SenderStoreTest, Load_EmptyOrUnusableFile_FallsBackToTheFirstRunProfile)
{
    const std::string unusable[] = {
        R"({"profiles": []})",
        "{not json",
        // The address lacks "email": the whole file does not decode.
        R"({"profiles": [{"id": "0F8FAD5B-D9CB-469F-A165-70867728950E", "name": "A", "address": {"name": "a"}}]})",
    };
    for (const auto& content : unusable) {
        SCOPED_TRACE(content);
        // Removes the copies set aside by the previous entry, so each entry counts only its own.
        std::filesystem::remove_all(m_folder / "Postwick");
        writeFile(content);
        auto store = open();
        ASSERT_EQ(store->profiles().size(), 1U);
        EXPECT_EQ(store->profiles()[0].name, "Office");
        std::size_t setAside = 0;
        // Counts the files beside the store whose names start with the set-aside prefix.
        for (const auto& item : std::filesystem::directory_iterator(file().parent_path())) {
            setAside += item.path().filename().string().starts_with("sender_profiles.json.corrupt-") ? 1 : 0;
        }
        // A file that decoded (with no profiles) is simply replaced; one that did not is kept aside.
        EXPECT_EQ(setAside, content == unusable[0] ? 0U : 1U);
    }
}

TEST_F(SenderStoreTest, AddAndRemove_KeepADefaultAndTheLastProfile)
{
    auto store = open();
    const std::string first = store->profiles()[0].id;
    int notices = 0;
    // Counts change notices; the test only requires at least one across all its changes.
    store->addObserver([&] { ++notices; });

    // Removing the only profile is refused, so one profile remains.
    store->remove(first);
    EXPECT_EQ(store->profiles().size(), 1U);

    // A new profile has a fixed name and an empty address, and it does not take the default.
    const SenderProfile added = store->add();
    EXPECT_EQ(added.name, "New Profile");
    EXPECT_EQ(added.address, shipping::ShippoAddress{});
    EXPECT_EQ(store->defaultProfile()->id, first);
    EXPECT_EQ(fileJson()["profiles"].size(), 2U);

    // An id that matches no profile changes neither the list nor the default.
    store->remove("00000000-0000-4000-8000-000000000000");
    EXPECT_EQ(store->profiles().size(), 2U);
    EXPECT_EQ(store->defaultID(), first);

    // Removing the default profile moves the default to the one left, and the file follows.
    store->remove(first);
    ASSERT_EQ(store->profiles().size(), 1U);
    EXPECT_EQ(store->defaultID(), added.id);
    EXPECT_EQ(fileJson()["defaultID"], added.id);
    EXPECT_GT(notices, 0);

    // A fresh store reads back exactly what the first one saved.
    auto reopened = open();
    EXPECT_EQ(reopened->profiles(), store->profiles());
    EXPECT_EQ(reopened->defaultID(), added.id);
}

TEST_F(SenderStoreTest, Assignments_SaveTheWholeList)
{
    auto store = open();
    auto profiles = store->profiles();
    profiles[0].address.city = "Edited";
    // Each assignment writes the file. Clearing the default drops the defaultID key, and
    // defaultProfile then falls back to the first profile.
    store->setProfiles(profiles);
    store->setDefaultID(std::nullopt);
    const auto json = fileJson();
    EXPECT_EQ(json["profiles"][0]["address"]["city"], "Edited");
    EXPECT_FALSE(json.contains("defaultID"));
    EXPECT_EQ(store->defaultProfile()->address.city, "Edited");
}

} // namespace
} // namespace postwick::stores
