// The return-address and custom-box sections over their real stores, files in a temporary
// data folder read back from disk after each keystroke.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "core/platform/AppPaths.h"
#include "core/platform/DeploymentConfig.h"
#include "core/platform/MemorySettings.h"
#include "core/stores/BoxStore.h"
#include "core/stores/SenderStore.h"
#include "gui/settings/BoxesModel.h"
#include "gui/settings/BoxesSection.h"
#include "gui/settings/ProfilesModel.h"
#include "gui/settings/ProfilesSection.h"
#include "support/TemporaryDirectory.h"

namespace postwick::gui::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// The ids are fixed so that tests can match list rows and file contents by id; missingID is only
// ever used as a default that names no profile in the file.
const std::string shopID = "0F3C2D1E-4B5A-4697-8887-A9B0C1D2E3F4";
const std::string homeID = "1A2B3C4D-5E6F-4A1B-9C2D-3E4F5A6B7C8D";
const std::string missingID = "99999999-9999-4999-8999-999999999999";

// Parses the whole file from disk. Tests call it after each action, so they check what the store
// actually wrote rather than what the model holds.
nlohmann::json readJson(const std::filesystem::path& file)
{
    std::ifstream in(file);
    return nlohmann::json::parse(in);
}

// Builds one profile in the file shape the sender store reads. The address repeats the profile
// name, and every address field is a string with a fixed street, city, state, zip and country, so
// a test that edits one field can check that the others stay as written.
nlohmann::json profileJson(const std::string& id, const std::string& name)
{
    return {{"id", id},
            {"name", name},
            {"address",
             {{"name", name},
              {"company", ""},
              {"street1", "1 Main St"},
              {"street2", ""},
              {"city", "Reno"},
              {"state", "NV"},
              {"zip", "89501"},
              {"country", "US"},
              {"phone", ""},
              {"email", ""}}}};
}

// Whether the folder holds "<name>.corrupt-<time>", a damaged file moved out of the way.
bool hasSetAside(const std::filesystem::path& folder, const std::string& name)
{
    // Scans only the folder's top level. A prefix match is enough because the part after
    // ".corrupt-" depends on when the store moved the file.
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(name + ".corrupt-")) {
            return true;
        }
    }
    return false;
}

// Item i of a section's list: its id and the labels of its row.
struct Row {
    std::string id;
    QString name;
    // Text of the row's second label, or empty when the row has no such label, as for a profile
    // that is not the default.
    QString extra;
    // The list widget's selection state, which is separate from which item the editor shows.
    bool selected;
};

// Reads each row back from the widgets: the id comes from the item's Qt::UserRole data, and the
// labels come from the widget set on the item, found by objectName. Every row is expected to carry
// the name label, which is dereferenced unchecked; the extra label may be absent.
std::vector<Row> rows(QListWidget* list, const QString& nameLabel, const QString& extraLabel)
{
    std::vector<Row> found;
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        QWidget* row = list->itemWidget(item);
        auto* extra = row->findChild<QLabel*>(extraLabel);
        found.push_back({item->data(Qt::UserRole).toString().toStdString(), row->findChild<QLabel*>(nameLabel)->text(),
                         extra ? extra->text() : QString(), item->isSelected()});
    }
    return found;
}

class ProfilesSectionTest : public ::testing::Test {
protected:
    // A store read from a file holding these profiles and default.
    void open(const nlohmann::json& profiles, const std::optional<std::string>& defaultID)
    {
        // Each object is built from a reference to the one before it, so the dependents are
        // dropped before what they refer to: section, then model, then store.
        section.reset();
        model.reset();
        store.reset();
        nlohmann::json top{{"profiles", profiles}};
        // With no default the key is left out of the file entirely, which differs from writing an
        // empty value.
        if (defaultID) {
            top["defaultID"] = *defaultID;
        }
        // The folder must exist and the file must be written before the store is built, since the
        // tests list rows straight after construction.
        platform::AppPaths::createPrivateFolder(paths.dataFolder());
        std::ofstream(paths.dataFile("sender_profiles.json")) << top.dump();
        store = std::make_unique<stores::SenderStore>(paths, settings, config);
        model = std::make_unique<ProfilesModel>(*store, settings);
        section = std::make_unique<ProfilesSection>(*model);
    }

    [[nodiscard]] std::vector<Row> listed() const
    {
        // On a profile row the extra label is the default star; only the default row carries one.
        return rows(find<QListWidget>("profilesListWidget"), QStringLiteral("profileRowNameLabel"),
                    QStringLiteral("defaultStarLabel"));
    }
    template <typename W>
    [[nodiscard]] W* find(const char* name) const
    {
        // Searches every descendant of the section by objectName. A missing widget records a
        // failure naming it, but the function still returns null to the caller.
        auto* widget = section->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    // isVisibleTo(section) answers whether the editor would show if the section were shown, so it
    // works although the section is never shown in most tests.
    [[nodiscard]] bool editorShown() const { return find<QWidget>("profileEditorWidget")->isVisibleTo(section.get()); }
    [[nodiscard]] nlohmann::json onDisk() const { return readJson(store->file()); }

    test::TemporaryDirectory folder;
    // Both folders sit under the per-test temporary directory, so each test starts with no data
    // files.
    platform::AppPaths paths{folder / "data", folder / "tmp"};
    platform::MemorySettings settings;
    platform::DeploymentConfig config = platform::DeploymentConfig::defaults();
    std::unique_ptr<stores::SenderStore> store;
    std::unique_ptr<ProfilesModel> model;
    std::unique_ptr<ProfilesSection> section;
};

TEST_F(ProfilesSectionTest, DefaultAndNoChoice_DefaultHighlightedStarredEdited)
{
    // Two profiles with the second as default: that row is selected, starred and loaded into the
    // editor, and the "default" label takes the place of the make-default button.
    open(nlohmann::json::array({profileJson(shopID, "Shop"), profileJson(homeID, "Home")}), homeID);
    const auto shown = listed();
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_FALSE(shown[0].selected);
    EXPECT_TRUE(shown[0].extra.isEmpty());
    EXPECT_TRUE(shown[1].selected);
    EXPECT_EQ(shown[1].extra, QStringLiteral("★"));
    EXPECT_EQ(find<QLineEdit>("profileNameLineEdit")->text(), QStringLiteral("Home"));
    EXPECT_TRUE(find<QLabel>("defaultProfileLabel")->isVisibleTo(section.get()));
    EXPECT_FALSE(find<QPushButton>("makeDefaultPushButton")->isVisibleTo(section.get()));
}

TEST_F(ProfilesSectionTest, DamagedFile_TheStartingProfileAndTheFileSetAside)
{
    platform::AppPaths::createPrivateFolder(paths.dataFolder());
    // Writes a file that breaks off mid-array and continues with bytes that are not JSON. The
    // store falls back to one starting profile and moves the file aside.
    std::ofstream(paths.dataFile("sender_profiles.json")) << std::string("{\"profiles\": [") + '\0' + '\xff';
    store = std::make_unique<stores::SenderStore>(paths, settings, config);
    model = std::make_unique<ProfilesModel>(*store, settings);
    section = std::make_unique<ProfilesSection>(*model);
    ASSERT_EQ(listed().size(), 1U);
    EXPECT_TRUE(listed()[0].selected);
    EXPECT_TRUE(editorShown());
    EXPECT_TRUE(hasSetAside(paths.dataFolder(), "sender_profiles.json"));
}

TEST_F(ProfilesSectionTest, PlusMakeDefaultMinus_ListDefaultAndEditorFollow)
{
    open(nlohmann::json::array({profileJson(shopID, "Shop")}), shopID);
    // With one profile, which is also the default, removing is disabled.
    EXPECT_FALSE(find<QToolButton>("removeProfileToolButton")->isEnabled());

    // Plus appends the new profile at the end, selects it and opens it: it is named "New Profile"
    // and its address country is "US".
    find<QToolButton>("addProfileToolButton")->click();
    auto shown = listed();
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[1].name, QStringLiteral("New Profile"));
    EXPECT_TRUE(shown[1].selected);
    EXPECT_EQ(find<QLineEdit>("profileNameLineEdit")->text(), QStringLiteral("New Profile"));
    EXPECT_EQ(model->editingProfile()->address.country, "US");
    EXPECT_TRUE(find<QPushButton>("makeDefaultPushButton")->isVisibleTo(section.get()));
    EXPECT_TRUE(find<QToolButton>("removeProfileToolButton")->isEnabled());

    // Make-default moves the star to the new row and writes its id to defaultID in the file at
    // once.
    find<QPushButton>("makeDefaultPushButton")->click();
    shown = listed();
    EXPECT_TRUE(shown[0].extra.isEmpty());
    EXPECT_EQ(shown[1].extra, QStringLiteral("★"));
    EXPECT_EQ(onDisk()["defaultID"], shown[1].id);
    EXPECT_TRUE(find<QLabel>("defaultProfileLabel")->isVisibleTo(section.get()));

    // Deleting the default: the first one left becomes the default and is edited.
    find<QToolButton>("removeProfileToolButton")->click();
    shown = listed();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].id, shopID);
    EXPECT_TRUE(shown[0].selected);
    EXPECT_EQ(shown[0].extra, QStringLiteral("★"));
    // The surviving Shop profile is the store's default, not merely the one shown.
    EXPECT_EQ(store->defaultID(), shopID);
    EXPECT_EQ(find<QLineEdit>("profileNameLineEdit")->text(), QStringLiteral("Shop"));
}

TEST_F(ProfilesSectionTest, DeleteNonDefault_DefaultKeptEditorBackToIt)
{
    open(nlohmann::json::array({profileJson(shopID, "Shop"), profileJson(homeID, "Home")}), shopID);
    // Home is selected although Shop is the default; removing it keeps Shop as default, and
    // derivedID, together with the editor, falls back to Shop.
    model->select(homeID);
    find<QToolButton>("removeProfileToolButton")->click();
    EXPECT_EQ(store->defaultID(), shopID);
    EXPECT_EQ(model->derivedID(), shopID);
    EXPECT_EQ(find<QLineEdit>("profileNameLineEdit")->text(), QStringLiteral("Shop"));

    // Clearing the selection goes back to the default too.
    model->select(homeID);
    // A null selection clears the choice, and the editor again shows the default.
    model->select(std::nullopt);
    EXPECT_EQ(find<QLineEdit>("profileNameLineEdit")->text(), QStringLiteral("Shop"));
}

TEST_F(ProfilesSectionTest, NoDefaultOrDefaultNamingNoProfile_NothingEditedMinusDoesNothing)
{
    // Two passes: one with no defaultID key at all, and one whose defaultID matches no profile.
    for (const std::optional<std::string>& defaultID : {std::optional<std::string>(), std::optional(missingID)}) {
        SCOPED_TRACE(defaultID.value_or("none"));
        open(nlohmann::json::array({profileJson(shopID, "Shop"), profileJson(homeID, "Home")}), defaultID);
        if (!defaultID) {
            // A file without one names the first; none at all is left by a store that lost it.
            store->setDefaultID(std::nullopt);
        }
        // In both cases no row is selected or starred and the editor is hidden. Minus then removes
        // nothing, so two profiles remain.
        for (const Row& row : listed()) {
            EXPECT_FALSE(row.selected);
            EXPECT_TRUE(row.extra.isEmpty());
        }
        EXPECT_FALSE(editorShown());
        find<QToolButton>("removeProfileToolButton")->click();
        EXPECT_EQ(store->profiles().size(), 2U);

        // Choosing a row opens it.
        auto* list = find<QListWidget>("profilesListWidget");
        // Going through the list widget, as a click would, selects that profile in the model and
        // opens it.
        list->setCurrentRow(1);
        EXPECT_TRUE(editorShown());
        EXPECT_EQ(find<QLineEdit>("profileNameLineEdit")->text(), QStringLiteral("Home"));
    }
}

TEST_F(ProfilesSectionTest, Typing_EachKeystrokeOnDiskAndFocusedFieldUntouched)
{
    open(nlohmann::json::array({profileJson(shopID, "Shop"), profileJson(homeID, "Home")}), shopID);
    auto* suite = find<QLineEdit>("senderSuiteLineEdit");
    // Shown so that setFocus takes effect; the cursor check below depends on the field having
    // focus while keystrokes are saved.
    section->show();
    suite->setFocus();
    // Each of the three keystrokes is saved; afterwards street2 of the first profile, the default
    // that is open, reads "Ste".
    QTest::keyClicks(suite, QStringLiteral("Ste"));
    EXPECT_EQ(onDisk()["profiles"][0]["address"]["street2"], "Ste");
    // The cursor goes after "S", so typing "x" gives "Sxte" and leaves the cursor at 2, just after
    // the inserted letter.
    suite->setCursorPosition(1);
    QTest::keyClicks(suite, QStringLiteral("x"));
    EXPECT_EQ(onDisk()["profiles"][0]["address"]["street2"], "Sxte");
    // The field was not written back over while typing: the cursor stays where the user is.
    EXPECT_EQ(suite->cursorPosition(), 2);
    // Only the edited profile changes; the other keeps its empty street2.
    EXPECT_EQ(onDisk()["profiles"][1]["address"]["street2"], "");

    // keyClicks appends at the end, so "Shop" becomes "Shop!" on disk and in the row label.
    QTest::keyClicks(find<QLineEdit>("profileNameLineEdit"), QStringLiteral("!"));
    EXPECT_EQ(onDisk()["profiles"][0]["name"], "Shop!");
    EXPECT_EQ(listed()[0].name, QStringLiteral("Shop!"));
}

TEST_F(ProfilesSectionTest, Fallbacks_StartEmptyWrittenPerKeystroke)
{
    open(nlohmann::json::array({profileJson(shopID, "Shop")}), shopID);
    auto* email = find<QLineEdit>("fallbackEmailLineEdit");
    EXPECT_TRUE(email->text().isEmpty());
    // The fallbacks go to the settings keys sender.fallbackEmail and sender.fallbackPhone, not
    // into any profile; sender.email stays unset.
    QTest::keyClicks(email, QStringLiteral("a@b"));
    QTest::keyClicks(find<QLineEdit>("fallbackPhoneLineEdit"), QStringLiteral("555"));
    EXPECT_EQ(settings.stringValue("sender.fallbackEmail"), "a@b");
    EXPECT_EQ(settings.stringValue("sender.fallbackPhone"), "555");
    EXPECT_EQ(settings.value("sender.email"), std::nullopt);
}

TEST_F(ProfilesSectionTest, WriteToAVanishedProfile_Dropped)
{
    open(nlohmann::json::array({profileJson(shopID, "Shop"), profileJson(homeID, "Home")}), shopID);
    model->select(homeID);
    // The profile is removed through the store directly, behind the model. The model's later
    // write, addressed by id to that profile, is dropped and leaves the remaining profile's city
    // unchanged.
    store->remove(homeID);
    // Takes the profile id, a pointer to the address member to set, and the new text.
    model->setAddressField(homeID, &shipping::ShippoAddress::city, QStringLiteral("Elko"));
    ASSERT_EQ(store->profiles().size(), 1U);
    EXPECT_EQ(store->profiles()[0].address.city, "Reno");
}

class BoxesSectionTest : public ::testing::Test {
protected:
    void open(const nlohmann::json& boxes)
    {
        std::filesystem::create_directories(file.parent_path());
        // A null json writes no file, so the store starts with no file at all; a damaged file
        // written beforehand is left as it is.
        if (!boxes.is_null()) {
            std::ofstream(file) << boxes.dump();
        }
        // Unlike the sender store, the box store is given the file path directly.
        store = std::make_unique<stores::BoxStore>(file);
        model = std::make_unique<BoxesModel>(*store);
        section = std::make_unique<BoxesSection>(*model);
    }
    template <typename W>
    [[nodiscard]] W* find(const char* name) const
    {
        auto* widget = section->findChild<W*>(QString::fromLatin1(name));
        EXPECT_NE(widget, nullptr) << name;
        return widget;
    }
    [[nodiscard]] std::vector<Row> listed() const
    {
        // On a box row the extra label is the dimensions text.
        return rows(find<QListWidget>("boxesListWidget"), QStringLiteral("boxRowNameLabel"),
                    QStringLiteral("boxRowDimsLabel"));
    }
    [[nodiscard]] bool editorShown() const { return find<QWidget>("boxEditorWidget")->isVisibleTo(section.get()); }

    test::TemporaryDirectory folder;
    std::filesystem::path file = folder / "data" / "box_profiles.json";
    std::unique_ptr<stores::BoxStore> store;
    std::unique_ptr<BoxesModel> model;
    std::unique_ptr<BoxesSection> section;
};

// Only the length varies between boxes; width and height are fixed at "10" and "4", all stored as
// strings.
nlohmann::json box(const std::string& id, const std::string& name, const std::string& length = "12")
{
    return {{"id", id}, {"name", name}, {"length", length}, {"width", "10"}, {"height", "4"}};
}

TEST_F(BoxesSectionTest, DamagedFile_IntroNoEditor)
{
    std::filesystem::create_directories(file.parent_path());
    // A box file that breaks off mid-object and continues with stray bytes: the section shows no
    // rows, no editor, and the intro label.
    std::ofstream(file) << std::string("[{\"id\": ") + '\0' + '\xff';
    open(nullptr);
    EXPECT_THAT(listed(), IsEmpty());
    EXPECT_FALSE(editorShown());
    EXPECT_TRUE(find<QLabel>("boxesIntroLabel")->isVisibleTo(section.get()));
}

TEST_F(BoxesSectionTest, EmptyStore_IntroNoEditorMinusDisabled)
{
    // No file at all gives the same empty state, and minus is disabled.
    open(nullptr);
    EXPECT_THAT(listed(), IsEmpty());
    EXPECT_FALSE(find<QToolButton>("removeBoxToolButton")->isEnabled());
    EXPECT_FALSE(editorShown());
    EXPECT_TRUE(find<QLabel>("boxesIntroLabel")->isVisibleTo(section.get()));
}

TEST_F(BoxesSectionTest, NoChoice_FirstEditedMinusDeletesItThenTheNextFirst)
{
    open(nlohmann::json::array({box(shopID, "S-4344"), box(homeID, "S-100")}));
    // With no choice made, the first box is selected and edited.
    EXPECT_TRUE(listed()[0].selected);
    EXPECT_EQ(find<QLineEdit>("boxNameLineEdit")->text(), QStringLiteral("S-4344"));
    // Removing the edited box selects and opens the next one, which is now first.
    find<QToolButton>("removeBoxToolButton")->click();
    const auto shown = listed();
    ASSERT_EQ(shown.size(), 1U);
    EXPECT_EQ(shown[0].id, homeID);
    EXPECT_TRUE(shown[0].selected);
    EXPECT_EQ(find<QLineEdit>("boxNameLineEdit")->text(), QStringLiteral("S-100"));

    // Removing the last box leaves no derived id, disables minus, shows the intro again and writes
    // an empty array.
    find<QToolButton>("removeBoxToolButton")->click();
    EXPECT_EQ(model->derivedID(), std::nullopt);
    EXPECT_FALSE(find<QToolButton>("removeBoxToolButton")->isEnabled());
    EXPECT_TRUE(find<QLabel>("boxesIntroLabel")->isVisibleTo(section.get()));
    EXPECT_EQ(readJson(file), nlohmann::json::array());
}

TEST_F(BoxesSectionTest, PlusThenTypingLength_NoDimsThenTwelveOnDisk)
{
    open(nlohmann::json::array({box(shopID, "S-4344")}));
    find<QToolButton>("addBoxToolButton")->click();
    auto shown = listed();
    ASSERT_EQ(shown.size(), 2U);
    EXPECT_EQ(shown[1].name, QStringLiteral("New Box"));
    // A new box has no dimensions, so its row reads "no dims".
    EXPECT_EQ(shown[1].extra, QStringLiteral("no dims"));
    EXPECT_TRUE(shown[1].selected);

    // Each keystroke is saved, first "1" and then "12". With only the length set, the row shows
    // "12" followed by the separators, leaving the missing width and height blank.
    QTest::keyClicks(find<QLineEdit>("boxLengthLineEdit"), QStringLiteral("1"));
    EXPECT_EQ(readJson(file)[1]["length"], "1");
    QTest::keyClicks(find<QLineEdit>("boxLengthLineEdit"), QStringLiteral("2"));
    EXPECT_EQ(readJson(file)[1]["length"], "12");
    EXPECT_EQ(listed()[1].extra, QStringLiteral("12××\""));
}

TEST_F(BoxesSectionTest, SameNames_EditsGoToTheChosenBoxOnly)
{
    // Both boxes share a name and differ only in length. Row 1 is chosen by index, and typing "5"
    // after "4" makes "45" in that box alone, so edits follow the id and not the name.
    open(nlohmann::json::array({box(shopID, "S-4344", "12"), box(homeID, "S-4344", "9")}));
    find<QListWidget>("boxesListWidget")->setCurrentRow(1);
    QTest::keyClicks(find<QLineEdit>("boxHeightLineEdit"), QStringLiteral("5"));
    const auto json = readJson(file);
    EXPECT_EQ(json[0]["height"], "4");
    EXPECT_EQ(json[1]["height"], "45");
    EXPECT_EQ(json[1]["length"], "9");
}

} // namespace
} // namespace postwick::gui::settings
