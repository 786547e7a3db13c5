/*
 * Exercises ShippoKeys, which keeps named Shippo API tokens. The name list and the active name
 * live in settings under shippo.keyNames and shippo.activeKeyName. Each token is stored through
 * Keychain in the secret store as shippo.token.<name>. The tests cover adding, replacing and
 * deleting keys, the active key, picking a key per mode, finding a token by fingerprint, and
 * migrating a single legacy shippo.token item into a named key. They also cover what happens when
 * the store refuses writes or hides reads, and a token's mode follows its shippo_test_ prefix.
 */
#include "core/shipping/ShippoKeys.h"

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/Error.h"
#include "core/platform/MemorySecretStore.h"
#include "core/platform/MemorySettings.h"
#include "core/shipping/Keychain.h"

namespace postwick::shipping {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class ShippoKeysTest : public ::testing::Test {
protected:
    // Reads the list straight from settings, so an absent list reads as empty.
    [[nodiscard]] std::vector<std::string> names() const
    {
        return settings.stringListValue("shippo.keyNames").value_or(std::vector<std::string>{});
    }
    [[nodiscard]] std::optional<std::string> activeName() const { return settings.stringValue("shippo.activeKeyName"); }

    platform::MemorySecretStore secrets;
    platform::MemorySettings settings;
    // Declared after secrets and settings, which keychain and keys take at construction, so those
    // two exist first.
    Keychain keychain{secrets};
    ShippoKeys keys{keychain, settings};
};

TEST_F(ShippoKeysTest, KeychainSet_EmptyOrRepeatedValue_RemovesOrReplaces)
{
    // set takes the value first, then the account. A second write replaces the first, and an empty
    // value removes the item from the store itself.
    keychain.set("first", "account");
    keychain.set("second", "account");
    EXPECT_EQ(keychain.get("account"), "second");
    keychain.set("", "account");
    EXPECT_EQ(keychain.get("account"), std::nullopt);
    EXPECT_EQ(secrets.read("account"), std::nullopt);
}

TEST_F(ShippoKeysTest, KeychainGet_InvalidUtf8_GivesNothing)
{
    // Bytes FF FE are not valid UTF-8, so get gives nothing rather than garbled text.
    secrets.write("account", std::string("\xff\xfe", 2));
    EXPECT_EQ(keychain.get("account"), std::nullopt);
}

TEST_F(ShippoKeysTest, Set_FirstAndSecondKey_FirstStaysActive)
{
    // The first key added becomes active, and later ones do not take over.
    keys.set("shippo_test_aaa", "Test");
    keys.set("shippo_live_bbb", "Live");
    EXPECT_THAT(names(), ElementsAre("Test", "Live"));
    EXPECT_EQ(activeName(), "Test");
    EXPECT_EQ(keys.activeToken(), "shippo_test_aaa");
    EXPECT_EQ(secrets.read("shippo.token.Live"), "shippo_live_bbb");
}

TEST_F(ShippoKeysTest, Set_ExistingName_ReplacesTokenKeepsList)
{
    keys.set("shippo_test_aaa", "Test");
    keys.set("shippo_test_ccc", "Test");
    EXPECT_THAT(names(), ElementsAre("Test"));
    EXPECT_EQ(keys.activeToken(), "shippo_test_ccc");
}

TEST_F(ShippoKeysTest, Set_EmptyToken_RegistersNameWithoutItem)
{
    // An empty token still lists the name and makes it active but stores no item. With no token to
    // read, the mode counts as test.
    keys.set("", "Blank");
    EXPECT_THAT(names(), ElementsAre("Blank"));
    EXPECT_EQ(activeName(), "Blank");
    EXPECT_EQ(keys.activeToken(), std::nullopt);
    EXPECT_TRUE(keys.isTestMode());
}

// tokenOfMode takes the preferred name's token if that name is listed and of the asked mode.
// Otherwise it takes the active key if that is of the mode, and otherwise the first listed key of
// the mode.
TEST_F(ShippoKeysTest, TokenOfMode_NamedActiveOrFirstOfThatMode)
{
    keys.set("shippo_test_active", "Desk test");
    keys.set("shippo_live_first", "Live A");
    keys.set("shippo_live_second", "Live B");
    keys.set("shippo_test_other", "Other test");
    struct Case {
        bool test;
        std::string preferred;
        std::optional<std::string> token;
    };
    const std::vector<Case> cases{
        {false, "Live B", "shippo_live_second"}, // the key it was bought with
        {true, "Live B", "shippo_test_active"},  // that key is of the other mode: the active one
        {false, "", "shippo_live_first"},        // the active key is a test key: the first live one
        {true, "Gone", "shippo_test_active"},    // a name no longer listed is passed over
        {true, "Other test", "shippo_test_other"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keys.tokenOfMode(c.test, c.preferred), c.token) << c.preferred;
    }
    keys.deleteKey("Live A");
    keys.deleteKey("Live B");
    // With both live keys deleted no key of that mode is left, so even the preferred name gives
    // nothing.
    EXPECT_EQ(keys.tokenOfMode(false, "Live B"), std::nullopt);
}

// An entry keeps the fingerprint of the token it bought with; the look-up finds that token again
// under any name, and nothing once it is gone or replaced. While a listed key cannot be read, a
// fingerprint no readable key has may be that key's: it is not said gone.
TEST_F(ShippoKeysTest, TokenOfFingerprint_ThatTokenUnderAnyNameNothingOnceGone)
{
    // Folds the result into a pair so each step checks the token and the unreadable flag together.
    const auto found = [this](std::string_view fingerprint) {
        const ShippoKeys::FingerprintToken key = keys.tokenOfFingerprint(fingerprint);
        return std::make_pair(key.token, key.unreadable);
    };
    using Found = std::pair<std::optional<std::string>, bool>;
    const std::string fingerprint = ShippoKeys::fingerprint("shippo_test_aaa");
    // SHA-256 of the token, its first 16 bytes in hex: not the token, and not another's.
    EXPECT_EQ(fingerprint, "2e20adcfcab08fbf20a87b19e7b7e801");
    // A token differing in its last character gives a different fingerprint.
    EXPECT_NE(ShippoKeys::fingerprint("shippo_test_aab"), fingerprint);
    keys.set("shippo_live_bbb", "Live");
    keys.set("shippo_test_aaa", "Test");
    EXPECT_EQ(found(fingerprint), Found("shippo_test_aaa", false));
    // An empty fingerprint matches nothing and is not called unreadable.
    EXPECT_EQ(found(""), Found(std::nullopt, false));
    keys.set("shippo_test_ccc", "Test");
    // Replacing Test's token drops the match for the old token's fingerprint.
    EXPECT_EQ(found(fingerprint), Found(std::nullopt, false));
    keys.set("shippo_test_aaa", "Desk");
    // The same token under a new name is found again, since the look-up goes by token, not name.
    EXPECT_EQ(found(fingerprint), Found("shippo_test_aaa", false));
    keys.deleteKey("Desk");
    EXPECT_EQ(found(fingerprint), Found(std::nullopt, false));

    // A damaged item (bytes that are not text) reads as nothing, as a locked one does.
    keys.set("shippo_test_ddd", "Damaged");
    secrets.write("shippo.token.Damaged", "\xff\xfe");
    // Damaged cannot be read, so a fingerprint no readable key has is reported unreadable rather
    // than gone.
    EXPECT_EQ(found(fingerprint), Found(std::nullopt, true));
    // A fingerprint that a readable key does have is still found, with the flag clear, while
    // Damaged is listed.
    EXPECT_EQ(found(ShippoKeys::fingerprint("shippo_live_bbb")), Found("shippo_live_bbb", false));
    keys.set("shippo_test_aaa", "Desk");
    EXPECT_EQ(found(fingerprint), Found("shippo_test_aaa", false));
    EXPECT_EQ(found(""), Found(std::nullopt, false));
}

TEST_F(ShippoKeysTest, DeleteKey_Active_FirstRemainingBecomesActive)
{
    keys.set("shippo_test_a", "A");
    keys.set("shippo_live_b", "B");
    keys.set("shippo_live_c", "C");
    // Deleting the active A makes the first remaining name, B, active and removes A's stored item.
    keys.deleteKey("A");
    EXPECT_THAT(names(), ElementsAre("B", "C"));
    EXPECT_EQ(activeName(), "B");
    EXPECT_EQ(secrets.read("shippo.token.A"), std::nullopt);
}

TEST_F(ShippoKeysTest, DeleteKey_NotActive_ActiveNameUnchanged)
{
    keys.set("shippo_test_a", "A");
    keys.set("shippo_live_b", "B");
    keys.deleteKey("B");
    EXPECT_EQ(activeName(), "A");
}

TEST_F(ShippoKeysTest, DeleteKey_Last_NoActiveTokenAndTestMode)
{
    keys.set("shippo_live_a", "A");
    EXPECT_FALSE(keys.isTestMode());
    keys.deleteKey("A");
    EXPECT_THAT(names(), IsEmpty());
    // After the last key goes the active name is stored as an empty string, unlike the never-set
    // case where it is absent.
    EXPECT_EQ(activeName(), "");
    EXPECT_EQ(keys.activeToken(), std::nullopt);
    EXPECT_TRUE(keys.isTestMode());
}

TEST_F(ShippoKeysTest, DeleteKey_NameListedTwice_RemovesBoth)
{
    // Duplicates are written straight into settings. deleteKey drops every copy and leaves the
    // active B untouched.
    settings.setValue("shippo.keyNames", std::vector<std::string>{"A", "B", "A"});
    settings.setValue("shippo.activeKeyName", std::string("B"));
    keys.deleteKey("A");
    EXPECT_THAT(names(), ElementsAre("B"));
    EXPECT_EQ(activeName(), "B");
}

TEST_F(ShippoKeysTest, ActiveToken_ActiveItemMissing_GivesNothing)
{
    keys.set("shippo_live_a", "A");
    // The name stays listed, but with its item gone there is no token and the mode falls back to
    // test.
    secrets.remove("shippo.token.A");
    EXPECT_EQ(keys.activeToken(), std::nullopt);
    EXPECT_TRUE(keys.isTestMode());
}

TEST_F(ShippoKeysTest, ActiveToken_LegacyTestToken_MigratesOnceAndKeepsLegacyItem)
{
    // A legacy item plus a stale active name. activeToken migrates it under "Test Mode" (from the
    // token's prefix), replaces the stale name, and keeps the legacy item.
    secrets.write("shippo.token", "shippo_test_legacy");
    settings.setValue("shippo.activeKeyName", std::string("Old"));

    EXPECT_EQ(keys.activeToken(), "shippo_test_legacy");
    EXPECT_THAT(names(), ElementsAre("Test Mode"));
    EXPECT_EQ(activeName(), "Test Mode");
    EXPECT_EQ(secrets.read("shippo.token.Test Mode"), "shippo_test_legacy");
    EXPECT_EQ(secrets.read("shippo.token"), "shippo_test_legacy");

    // Once a name exists the legacy item is left alone.
    keys.set("shippo_live_new", "Live");
    // Live is still listed, so deleting Test Mode does not migrate the legacy item again.
    keys.deleteKey("Test Mode");
    EXPECT_EQ(keys.activeToken(), "shippo_live_new");
    EXPECT_THAT(names(), ElementsAre("Live"));
}

TEST_F(ShippoKeysTest, MigrateIfNeeded_LegacyLiveTokenAfterAllKeysDeleted_MigratesAgain)
{
    secrets.write("shippo.token", "shippo_live_legacy");
    keys.migrateIfNeeded();
    EXPECT_THAT(names(), ElementsAre("Live Mode"));
    // Deleting the only key empties the list, so the next activeToken migrates the live legacy
    // token back as "Live Mode".
    keys.deleteKey("Live Mode");
    EXPECT_EQ(keys.activeToken(), "shippo_live_legacy");
    EXPECT_THAT(names(), ElementsAre("Live Mode"));
    EXPECT_FALSE(keys.isTestMode());
}

TEST_F(ShippoKeysTest, MigrateIfNeeded_NoOrEmptyLegacyToken_DoesNothing)
{
    // With no legacy item, both settings stay absent rather than being written empty.
    keys.migrateIfNeeded();
    EXPECT_EQ(settings.value("shippo.keyNames"), std::nullopt);
    EXPECT_EQ(activeName(), std::nullopt);
}

TEST(ShippoKeysReadOnlyKeyringTest, ActiveToken_LegacyTokenKeyringCannotStore_NothingWithoutThrowing)
{
    // A keyring that reads but refuses to store, as a locked or broken one does.
    class ReadOnlySecrets final : public platform::SecretStore {
    public:
        [[nodiscard]] std::optional<std::string> read(const std::string& account) const override
        {
            return account == "shippo.token" ? std::optional<std::string>("shippo_test_legacy") : std::nullopt;
        }
        void write(const std::string&, const std::string&) override { throw SystemError("keyring refused"); }
        void remove(const std::string&) override { throw SystemError("keyring refused"); }
    };
    ReadOnlySecrets secrets;
    platform::MemorySettings settings;
    Keychain keychain{secrets};
    ShippoKeys keys{keychain, settings};

    // The migration's store write throws, yet activeToken swallows it, gives nothing and records
    // no name in settings.
    EXPECT_EQ(keys.activeToken(), std::nullopt);
    EXPECT_TRUE(keys.isTestMode());
    EXPECT_EQ(settings.value("shippo.keyNames"), std::nullopt);
    EXPECT_EQ(settings.value("shippo.activeKeyName"), std::nullopt);
}

TEST(ShippoKeysLockedKeyringTest, Operations_KeyringRefuses_ThrowAndLeaveTheListAsItWas)
{
    // Reads give nothing while locked; writes and removals are refused.
    class LockedSecrets final : public platform::SecretStore {
    public:
        bool locked = false;
        platform::MemorySecretStore items;

        [[nodiscard]] std::optional<std::string> read(const std::string& account) const override
        {
            return locked ? std::nullopt : items.read(account);
        }
        void write(const std::string& account, const std::string& secret) override
        {
            refuseWhenLocked();
            items.write(account, secret);
        }
        void remove(const std::string& account) override
        {
            refuseWhenLocked();
            items.remove(account);
        }

    private:
        void refuseWhenLocked() const
        {
            if (locked) {
                throw SystemError("The keyring is locked.");
            }
        }
    };
    LockedSecrets secrets;
    platform::MemorySettings settings;
    Keychain keychain{secrets};
    ShippoKeys keys{keychain, settings};
    keys.set("shippo_live_aaa", "Live");
    // Locked after one key is stored, so the list has something to keep.
    secrets.locked = true;

    // Both calls throw, and the name list and active name stay as they were.
    EXPECT_THROW(keys.set("shippo_test_bbb", "Test"), SystemError);
    EXPECT_THROW(keys.deleteKey("Live"), SystemError);
    EXPECT_EQ(settings.stringListValue("shippo.keyNames"), std::vector<std::string>{"Live"});
    EXPECT_EQ(settings.stringValue("shippo.activeKeyName"), "Live");
    // While locked, a listed key reads as nothing.
    EXPECT_EQ(keys.activeToken(), std::nullopt);
    // A locked keyring cannot tell that no test key is left.
    EXPECT_EQ(keys.keysOfMode(true), ShippoKeys::ModeKeys::Unreadable);
    EXPECT_EQ(keys.keysOfMode(false), ShippoKeys::ModeKeys::Unreadable);

    secrets.locked = false;
    EXPECT_EQ(keys.activeToken(), "shippo_live_aaa");
    // Once unlocked no test key is stored, as the refused set left no item, and the live key reads
    // again.
    EXPECT_EQ(keys.keysOfMode(true), ShippoKeys::ModeKeys::None);
    EXPECT_EQ(keys.keysOfMode(false), ShippoKeys::ModeKeys::Readable);
    EXPECT_EQ(secrets.items.read("shippo.token.Test"), std::nullopt);
}

// Only the exact lowercase shippo_test_ prefix at the very start counts. The bare prefix is
// enough, and an empty token is not a test token.
TEST(ShippoKeysRuleTest, IsTestToken_PrefixCaseSensitiveAtStartOnly)
{
    struct Case {
        const char* token;
        bool test;
    };
    for (const Case& c : {Case{"shippo_test_831a7a04", true}, Case{"shippo_test_", true},
                          Case{"SHIPPO_TEST_831a7a04", false}, Case{"Shippo_test_1", false},
                          Case{"shippo_live_831a7a04", false}, Case{"x shippo_test_1", false}, Case{"", false}}) {
        EXPECT_EQ(ShippoKeys::isTestToken(c.token), c.test) << c.token;
    }
}

} // namespace
} // namespace postwick::shipping
