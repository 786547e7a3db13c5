#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace postwick::platform {
class Settings;
}

namespace postwick::shipping {

class Keychain;

// The named carrier-API keys: tokens in the keychain, names and the active name in the
// settings. Nothing is cached, so a key switch made anywhere counts on the next read.
class ShippoKeys final {
public:
    // The vendor's marker at the start of every test token (case-sensitive).
    static constexpr std::string_view testKeyPrefix = "shippo_test_";
    static constexpr std::string_view keyNamesKey = "shippo.keyNames";
    static constexpr std::string_view activeKeyNameKey = "shippo.activeKeyName";
    static constexpr std::string_view tokenAccountPrefix = "shippo.token.";
    // The single token of the older one-key layout; read by the migration, never written.
    static constexpr std::string_view legacyTokenAccount = "shippo.token";

    ShippoKeys(Keychain& keychain, platform::Settings& settings);

    // Stores the token under the name, registers the name and makes it active when none is.
    // Throws the keyring's error when it refuses the token; nothing is registered then.
    void set(const std::string& token, const std::string& name);
    // Removes the key and every copy of its name; the first remaining key becomes active
    // when the deleted one was. Throws the keyring's error when it refuses to remove the token;
    // the name then stays listed (and active), so no token is left in the keyring unlisted.
    void deleteKey(const std::string& name);
    // Moves the older one-key token into the named layout while no name is registered.
    void migrateIfNeeded();

    // Nothing when no key is active, or when the keyring is locked or refuses the read.
    [[nodiscard]] std::optional<std::string> activeToken();
    [[nodiscard]] bool isTestMode();
    // A token of the given mode (test or live) for reading what was bought under it: the named
    // key's when it is still of that mode, else the active key's, else the first listed key's
    // of that mode. Nothing when no key of that mode can be read.
    [[nodiscard]] std::optional<std::string> tokenOfMode(bool test, const std::string& preferredName);
    // What the listed keys can do for reading what was bought in a mode.
    enum class ModeKeys {
        // A key of that mode reads.
        Readable,
        // None of that mode reads, and some listed key cannot be read (a locked keyring): it may
        // be one of that mode, so nothing can be told of the mode until it reads.
        Unreadable,
        // Every listed key reads, and none is of that mode: nothing can ask the carrier about
        // what was bought in it.
        None,
    };
    [[nodiscard]] ModeKeys keysOfMode(bool test);
    [[nodiscard]] static bool isTestToken(std::string_view token) noexcept;
    // Tells a token again without keeping it: the first 16 bytes of its SHA-256, in hex.
    [[nodiscard]] static std::string fingerprint(std::string_view token);
    // The listed key of a fingerprint, as the keyring gives it.
    struct FingerprintToken {
        // Its token; nothing when no key that reads has it.
        std::optional<std::string> token;
        // No key that reads has it, and some listed key cannot be read (a locked keyring): it may
        // be that one, so the key is not known to be gone.
        bool unreadable = false;
    };
    // Nothing, and not unreadable, when every listed key reads and none has it (deleted, replaced).
    [[nodiscard]] FingerprintToken tokenOfFingerprint(std::string_view fingerprint);

private:
    [[nodiscard]] std::vector<std::string> keyNames() const;
    [[nodiscard]] std::string activeKeyName() const;

    Keychain& m_keychain;
    platform::Settings& m_settings;
};

} // namespace postwick::shipping
