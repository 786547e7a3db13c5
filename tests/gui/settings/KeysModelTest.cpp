// The keys section's model over a real settings file and secrets in memory (or in a real
// gnome-keyring, for the one run that has one).
#include "gui/settings/KeysModel.h"

#include <cstdlib>
#include <memory>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QColor>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QSettings>
#include <QToolButton>

#include "core/Error.h"
#include "core/platform/LibsecretSecretStore.h"
#include "core/platform/MemorySecretStore.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoKeys.h"
#include "gui/common/QtSettings.h"
#include "gui/common/Theme.h"
#include "gui/settings/KeysSection.h"
#include "support/TemporaryDirectory.h"

namespace postwick::gui::settings {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One token of each mode; in every check below the first gives TEST and the second gives LIVE.
const std::string testToken = "shippo_test_0a1b2c3d4e5f60718293a4b5c6d7e8f9";
const std::string liveToken = "shippo_live_f9e8d7c6b5a4938271605f4e3d2c1b0a";
// The model's status text when no key is active.
const QString noKey = KeysModel::noKeyStatus;

// Secrets in memory that count reads and can refuse every write and removal.
class StrictSecretStore final : public platform::SecretStore {
public:
    // Reads pass through and are counted through the mutable counter, since read is const; reads
    // are never refused.
    [[nodiscard]] std::optional<std::string> read(const std::string& account) const override
    {
        ++reads;
        return m_store.read(account);
    }
    void write(const std::string& account, const std::string& secret) override
    {
        // When refuse is set, writes and removals throw SystemError before touching the store, so
        // the store keeps its prior state and the caller sees the message.
        if (refuse) {
            throw SystemError("The keyring is locked.");
        }
        m_store.write(account, secret);
    }
    void remove(const std::string& account) override
    {
        if (refuse) {
            throw SystemError("The keyring is locked.");
        }
        m_store.remove(account);
    }

    bool refuse = false;
    // Tests reset it before the calls they measure.
    mutable int reads = 0;

private:
    platform::MemorySecretStore m_store;
};

class KeysModelTest : public ::testing::Test {
protected:
    KeysModelTest()
    {
        // Points user-scope native settings into the temporary folder before QtSettings is built,
        // so no test reads or writes the user's own settings.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(m_folder.path()));
        settings = std::make_unique<QtSettings>();
        // Built in dependency order: the keys over the keychain and settings, then the model over
        // all three; the callback counts each announcement the model makes.
        keys = std::make_unique<shipping::ShippoKeys>(keychain, *settings);
        model = std::make_unique<KeysModel>(*keys, keychain, *settings, [this] { ++announcements; });
        // Counts only writes of the active key name, to show which calls rewrite it.
        m_observer = settings->addObserver([this](const std::string& key) {
            if (key == shipping::ShippoKeys::activeKeyNameKey) {
                ++activeNameWrites;
            }
        });
    }
    // The observer is removed here, before the settings member is destroyed.
    ~KeysModelTest() override { settings->removeObserver(m_observer); }

    [[nodiscard]] std::string activeName() const
    {
        return settings->stringValue(std::string(shipping::ShippoKeys::activeKeyNameKey)).value_or("");
    }
    [[nodiscard]] std::optional<std::string> token(const std::string& name) const
    {
        // Each named key's token sits under its own account: the prefix followed by the name.
        return keychain.get(std::string(shipping::ShippoKeys::tokenAccountPrefix) + name);
    }

    // Member order matters: the folder and secret store must exist before the keychain, settings
    // and model that use them.
    test::TemporaryDirectory m_folder;
    StrictSecretStore secrets;
    shipping::Keychain keychain{secrets};
    std::unique_ptr<QtSettings> settings;
    std::unique_ptr<shipping::ShippoKeys> keys;
    std::unique_ptr<KeysModel> model;
    int announcements = 0;
    int activeNameWrites = 0;

private:
    platform::Settings::ObserverId m_observer = 0;
};

TEST_F(KeysModelTest, FirstStart_NoKeys_FootnoteThenNoKeyStatusInSecondary)
{
    // Before the first refresh the status line carries the storage note; refreshing with no keys
    // switches it to the no-key status and announces once.
    EXPECT_EQ(model->statusLine(), QStringLiteral("Keys are stored in the macOS Keychain, never in a file."));
    model->refreshKeys();
    EXPECT_THAT(model->keyNames(), IsEmpty());
    EXPECT_EQ(model->statusLine(), noKey);
    EXPECT_FALSE(model->statusIsAlarming());
    EXPECT_EQ(announcements, 1);

    KeysSection section(*model);
    // With no keys, the block that lists them is hidden.
    EXPECT_FALSE(section.findChild<QWidget*>(QStringLiteral("keysBlockWidget"))->isVisibleTo(&section));
    EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("tokenStatusLabel"))->text(), noKey);
}

TEST_F(KeysModelTest, LegacyToken_BecomesTheNamedActiveKey)
{
    struct Case {
        std::string token;
        QString name;
        QString status;
        bool alarming;
    };
    const Case cases[] = {
        {testToken, "Test Mode", "“Test Mode” active — TEST key, labels are free and not valid postage.", false},
        {liveToken, "Live Mode", "“Live Mode” active — LIVE key, labels cost real money.", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // Clears the names and the active key so each case starts as a first run, with only the
        // legacy account holding a token.
        settings->remove(std::string(shipping::ShippoKeys::keyNamesKey));
        settings->remove(std::string(shipping::ShippoKeys::activeKeyNameKey));
        // keychain.set takes the token first, then the account.
        keychain.set(c.token, std::string(shipping::ShippoKeys::legacyTokenAccount));
        model->refreshKeys();
        // The legacy token becomes one named key, named after its mode, and is made active; only
        // the live one raises an alarming status.
        EXPECT_THAT(model->keyNames(), ElementsAre(c.name));
        EXPECT_EQ(model->activeKeyName(), c.name);
        EXPECT_EQ(model->tokenStatus(), c.status);
        EXPECT_EQ(model->statusIsAlarming(), c.alarming);
    }
}

TEST_F(KeysModelTest, AddKey_NewOrSameName_ActiveTrimmedListedOnce)
{
    ASSERT_TRUE(model->addKey(QStringLiteral("Desk test"), QString::fromStdString(testToken)));
    // Another key while one is active: the new one becomes active; its name and token are trimmed.
    ASSERT_TRUE(model->addKey(QStringLiteral(" \tLive\t "), QString::fromStdString(liveToken) + "\r\n"));
    EXPECT_THAT(model->keyNames(), ElementsAre("Desk test", "Live"));
    EXPECT_EQ(activeName(), "Live");
    // The token is stored without the trailing CR LF.
    EXPECT_EQ(token("Live"), liveToken);
    EXPECT_EQ(model->tokenStatus(), QStringLiteral("“Live” active — LIVE key, labels cost real money."));
    EXPECT_TRUE(model->statusIsAlarming());
    // Every row has its own badge, whichever key is active.
    EXPECT_TRUE(model->isTestKey(QStringLiteral("Desk test")));
    EXPECT_FALSE(model->isTestKey(QStringLiteral("Live")));

    // The same name again replaces the token, stays listed once and becomes active.
    ASSERT_TRUE(model->addKey(QStringLiteral("Desk test"), QString::fromStdString(liveToken)));
    EXPECT_THAT(model->keyNames(), ElementsAre("Desk test", "Live"));
    EXPECT_EQ(activeName(), "Desk test");
    // Re-adding a name replaces its token, so its badge now follows the new live token.
    EXPECT_EQ(token("Desk test"), liveToken);
    EXPECT_FALSE(model->isTestKey(QStringLiteral("Desk test")));
}

TEST_F(KeysModelTest, AddKey_BlankNameOrToken_NothingAddedFieldsKept)
{
    struct Case {
        QString name;
        QString token;
        bool enabled;
    };
    // The button is enabled whenever the name has non-blank text and the token field is non-empty.
    // A whitespace-only token is still blank after trimming and adds nothing, and a disabled
    // button ignores the click.
    const Case cases[] = {
        {QStringLiteral("Desk"), QStringLiteral("   "), true}, // enabled, yet adds nothing
        {QStringLiteral("Desk"), QStringLiteral("\n"), true},
        {QStringLiteral(" \t "), QString::fromStdString(testToken), false},
        {QStringLiteral("Desk"), QString(), false},
    };
    KeysSection section(*model);
    auto* name = section.findChild<QLineEdit*>(QStringLiteral("newKeyNameLineEdit"));
    auto* tokenField = section.findChild<QLineEdit*>(QStringLiteral("newKeyTokenLineEdit"));
    auto* add = section.findChild<QPushButton*>(QStringLiteral("addKeyPushButton"));
    for (const Case& c : cases) {
        name->setText(c.name);
        tokenField->setText(c.token);
        // setText does not emit textEdited, so the test emits it to let the section update the
        // button state.
        Q_EMIT tokenField->textEdited(c.token);
        EXPECT_EQ(add->isEnabled(), c.enabled) << c.name.toStdString() << "|" << c.token.toStdString();
        add->click();
        // The fields keep their text after a failed add so the user can correct them.
        EXPECT_EQ(name->text(), c.name);
        EXPECT_EQ(tokenField->text(), c.token);
    }
    EXPECT_THAT(model->keyNames(), IsEmpty());
    // Failed adds announce nothing.
    EXPECT_EQ(announcements, 0);
    EXPECT_EQ(tokenField->echoMode(), QLineEdit::Password);
    EXPECT_EQ(tokenField->placeholderText(), QStringLiteral("shippo_test_… or shippo_live_…"));
}

TEST_F(KeysModelTest, AddKeyButton_EmptiesBothFieldsAndShowsTheNewKeyActive)
{
    // With a live key already present, the check below shows the newly added test key takes over
    // as active.
    ASSERT_TRUE(model->addKey(QStringLiteral("Older"), QString::fromStdString(liveToken)));
    KeysSection section(*model);
    auto* name = section.findChild<QLineEdit*>(QStringLiteral("newKeyNameLineEdit"));
    auto* tokenField = section.findChild<QLineEdit*>(QStringLiteral("newKeyTokenLineEdit"));
    name->setText(QStringLiteral("Desk test"));
    tokenField->setText(QString::fromStdString(testToken));
    Q_EMIT tokenField->textEdited(tokenField->text());
    section.findChild<QPushButton*>(QStringLiteral("addKeyPushButton"))->click();

    EXPECT_TRUE(name->text().isEmpty());
    EXPECT_TRUE(tokenField->text().isEmpty());
    auto* picker = section.findChild<QComboBox*>(QStringLiteral("activeKeyComboBox"));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Desk test"));
    auto* status = section.findChild<QLabel*>(QStringLiteral("tokenStatusLabel"));
    // The new active key is a test key, so the status uses the secondary colour rather than red.
    EXPECT_EQ(status->palette().color(QPalette::WindowText), Theme::secondaryText());
    int checks = 0;
    for (auto* row : section.findChildren<QWidget*>(QStringLiteral("keyRowWidget"))) {
        // Only the active row carries a check label; each row's badge comes from its own token.
        const bool checked = row->findChild<QLabel*>(QStringLiteral("activeKeyCheckLabel")) != nullptr;
        checks += checked ? 1 : 0;
        EXPECT_EQ(checked, row->property("keyName").toString() == QStringLiteral("Desk test"));
        const QString badge = row->findChild<QLabel*>(QStringLiteral("keyBadgeLabel"))->text();
        EXPECT_EQ(badge, row->property("keyName").toString() == QStringLiteral("Desk test") ? "TEST" : "LIVE");
    }
    EXPECT_EQ(checks, 1);
}

TEST_F(KeysModelTest, RemoveKey_ActiveThenLast_FirstRemainingThenNoneOrLegacyAgain)
{
    ASSERT_TRUE(model->addKey(QStringLiteral("A"), QString::fromStdString(testToken)));
    ASSERT_TRUE(model->addKey(QStringLiteral("B"), QString::fromStdString(liveToken)));
    ASSERT_TRUE(model->addKey(QStringLiteral("C"), QString::fromStdString(liveToken)));
    model->chooseActiveKey(QStringLiteral("B"));
    // Removing the active key makes the first remaining one active: B goes, and A is chosen over
    // C.
    model->removeKey(QStringLiteral("B"));
    EXPECT_THAT(model->keyNames(), ElementsAre("A", "C"));
    EXPECT_EQ(model->activeKeyName(), QStringLiteral("A"));

    model->removeKey(QStringLiteral("A"));
    model->removeKey(QStringLiteral("C"));
    EXPECT_THAT(model->keyNames(), IsEmpty());
    EXPECT_EQ(model->tokenStatus(), noKey);
    // Removal also deletes the token from the keychain.
    EXPECT_EQ(token("C"), std::nullopt);

    // An older single-key token still in the keyring comes back as a named key.
    keychain.set(liveToken, std::string(shipping::ShippoKeys::legacyTokenAccount));
    ASSERT_TRUE(model->addKey(QStringLiteral("D"), QString::fromStdString(testToken)));
    // When the named list empties again, the legacy account's token returns as a named key and is
    // made active.
    model->removeKey(QStringLiteral("D"));
    EXPECT_THAT(model->keyNames(), ElementsAre("Live Mode"));
    EXPECT_EQ(model->tokenStatus(), QStringLiteral("“Live Mode” active — LIVE key, labels cost real money."));
}

TEST_F(KeysModelTest, Refresh_OneReadPerKeyOneAnnouncementNoWriteOfTheActiveName)
{
    ASSERT_TRUE(model->addKey(QStringLiteral("A"), QString::fromStdString(testToken)));
    ASSERT_TRUE(model->addKey(QStringLiteral("B"), QString::fromStdString(liveToken)));
    KeysSection section(*model);
    announcements = 0;
    activeNameWrites = 0;
    // Reading the keys back, the legacy account included, then one read per listed key.
    secrets.reads = 0;
    model->refreshKeys();
    model->refreshKeys();
    // Each refresh announces once, and neither refresh rewrites the active name.
    EXPECT_EQ(announcements, 2);
    EXPECT_EQ(activeNameWrites, 0);
    // Two refreshes at two reads each.
    EXPECT_EQ(secrets.reads, 2 * 2);

    // Only a choice in the picker writes the active name.
    auto* picker = section.findChild<QComboBox*>(QStringLiteral("activeKeyComboBox"));
    // setCurrentIndex does not emit activated, which Qt emits only for user choices, so the test
    // emits it to act as a pick.
    picker->setCurrentIndex(0);
    Q_EMIT picker->activated(0);
    EXPECT_EQ(activeNameWrites, 1);
    EXPECT_EQ(activeName(), "A");
    // The header badge follows the newly active test key.
    EXPECT_EQ(section.findChild<QLabel*>(QStringLiteral("activeKeyBadgeLabel"))->text(), QStringLiteral("TEST"));
}

TEST_F(KeysModelTest, ActiveNameNotListed_ShownAsAnExtraEntryNotReplaced)
{
    ASSERT_TRUE(model->addKey(QStringLiteral("A"), QString::fromStdString(testToken)));
    // Writes an active name with no listed key before the counter is reset, so only the refresh's
    // writes get counted.
    settings->setValue(std::string(shipping::ShippoKeys::activeKeyNameKey), std::string("Gone"));
    KeysSection section(*model);
    activeNameWrites = 0;
    model->refreshKeys();
    auto* picker = section.findChild<QComboBox*>(QStringLiteral("activeKeyComboBox"));
    // The unlisted name is kept as an extra picker entry beside A rather than replaced; with no
    // token behind it, the status is the no-key one.
    EXPECT_EQ(picker->count(), 2);
    EXPECT_EQ(picker->currentText(), QStringLiteral("Gone"));
    EXPECT_EQ(model->tokenStatus(), noKey);
    EXPECT_EQ(activeNameWrites, 0);
}

TEST_F(KeysModelTest, KeyringRefuses_NothingListedRedStatusFieldsKept)
{
    KeysSection section(*model);
    model->refreshKeys();
    // From here the secret store throws on every write and removal, while reads still work.
    secrets.refuse = true;
    auto* name = section.findChild<QLineEdit*>(QStringLiteral("newKeyNameLineEdit"));
    auto* tokenField = section.findChild<QLineEdit*>(QStringLiteral("newKeyTokenLineEdit"));
    name->setText(QStringLiteral("Desk"));
    tokenField->setText(QString::fromStdString(liveToken));
    Q_EMIT tokenField->textEdited(tokenField->text());
    section.findChild<QPushButton*>(QStringLiteral("addKeyPushButton"))->click();

    // A refused write lists nothing and leaves the active name unset.
    EXPECT_THAT(model->keyNames(), IsEmpty());
    EXPECT_EQ(activeName(), "");
    EXPECT_EQ(name->text(), QStringLiteral("Desk"));
    EXPECT_EQ(tokenField->text(), QString::fromStdString(liveToken));
    auto* status = section.findChild<QLabel*>(QStringLiteral("tokenStatusLabel"));
    // The keyring's message is shown in red, and the fields keep their text for a retry.
    EXPECT_EQ(status->text(), QStringLiteral("Couldn't store the key: The keyring is locked."));
    EXPECT_EQ(status->palette().color(QPalette::WindowText), Theme::red());

    secrets.refuse = false;
    ASSERT_TRUE(model->addKey(QStringLiteral("Desk"), QString::fromStdString(testToken)));
    secrets.refuse = true;
    // A refused removal keeps the key listed and marks the status alarming.
    model->removeKey(QStringLiteral("Desk"));
    EXPECT_THAT(model->keyNames(), ElementsAre("Desk"));
    EXPECT_EQ(model->tokenStatus(), QStringLiteral("Couldn't remove the key: The keyring is locked."));
    EXPECT_TRUE(model->statusIsAlarming());
}

// Against a real gnome-keyring on a private session bus: only the run that starts one sets
// POSTWICK_REAL_KEYRING.
TEST(SettingsRealKeyringTest, TestAndLiveKeys_BadgesOnANewPage_RemoveOne)
{
    // Skipped unless the environment variable is set, since a real keyring session is needed.
    if (std::getenv("POSTWICK_REAL_KEYRING") == nullptr) {
        GTEST_SKIP() << "needs the keyring run";
    }
    test::TemporaryDirectory folder;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QString::fromStdString(folder.path()));
    QtSettings settings;
    platform::LibsecretSecretStore secrets;
    shipping::Keychain keychain(secrets);
    shipping::ShippoKeys keys(keychain, settings);
    {
        // The first model is destroyed before the second is built, so the second must find both
        // keys in the real keyring and settings, not in memory.
        KeysModel adding(keys, keychain, settings, {});
        ASSERT_TRUE(adding.addKey(QStringLiteral("Desk test"), QString::fromStdString(testToken)));
        ASSERT_TRUE(adding.addKey(QStringLiteral("Desk live"), QString::fromStdString(liveToken)));
    }
    KeysModel model(keys, keychain, settings, {});
    KeysSection page(model);
    model.refreshKeys();
    std::map<QString, QString> badges;
    for (auto* row : page.findChildren<QWidget*>(QStringLiteral("keyRowWidget"))) {
        badges[row->property("keyName").toString()] = row->findChild<QLabel*>(QStringLiteral("keyBadgeLabel"))->text();
    }
    EXPECT_EQ(badges, (std::map<QString, QString>{{"Desk test", "TEST"}, {"Desk live", "LIVE"}}));
    // The key added last stays active.
    EXPECT_EQ(model.tokenStatus(), QStringLiteral("“Desk live” active — LIVE key, labels cost real money."));

    model.removeKey(QStringLiteral("Desk live"));
    EXPECT_THAT(model.keyNames(), ElementsAre("Desk test"));
    EXPECT_EQ(keychain.get("shippo.token.Desk live"), std::nullopt);
    EXPECT_EQ(keychain.get("shippo.token.Desk test"), testToken);
    // Also removes the remaining test key so the run leaves neither token behind.
    model.removeKey(QStringLiteral("Desk test"));
}

} // namespace
} // namespace postwick::gui::settings
