/*
 * Keeps named carrier-API tokens: each token sits in the keychain under the account prefix plus
 * its name, while the list of names and the active name sit in the settings. set and deleteKey
 * write the keychain first and the settings after, so a keychain refusal throws before any name is
 * registered or removed. Every reader first runs migrateIfNeeded, which moves a lone older token
 * into the named layout. Lookups then walk the listed names, reading each token afresh and judging
 * its mode by the test prefix.
 */
#include "core/shipping/ShippoKeys.h"

#include <algorithm>
#include <array>

#include <openssl/evp.h>

#include "core/Error.h"
#include "core/platform/Settings.h"
#include "core/shipping/Keychain.h"

namespace postwick::shipping {

namespace {

std::string tokenAccount(const std::string& name)
{
    // For example, the name "Live Mode" gives the account "shippo.token.Live Mode".
    return std::string(ShippoKeys::tokenAccountPrefix) + name;
}

} // namespace

ShippoKeys::ShippoKeys(Keychain& keychain, platform::Settings& settings)
    : m_keychain(keychain)
    , m_settings(settings)
{
}

std::vector<std::string> ShippoKeys::keyNames() const
{
    return m_settings.stringListValue(std::string(keyNamesKey)).value_or(std::vector<std::string>{});
}

std::string ShippoKeys::activeKeyName() const
{
    return m_settings.stringValue(std::string(activeKeyNameKey)).value_or(std::string{});
}

void ShippoKeys::set(const std::string& token, const std::string& name)
{
    // If the keychain throws here, the settings are untouched and the name stays unregistered.
    m_keychain.set(token, tokenAccount(name));
    if (auto names = keyNames(); std::find(names.begin(), names.end(), name) == names.end()) {
        names.push_back(name);
        m_settings.setValue(std::string(keyNamesKey), names);
    }
    // Only the first key becomes active; keys added later do not switch the active one.
    if (activeKeyName().empty()) {
        m_settings.setValue(std::string(activeKeyNameKey), name);
    }
}

void ShippoKeys::deleteKey(const std::string& name)
{
    // Storing an empty token is how a key is removed; a throw here leaves the name listed.
    m_keychain.set({}, tokenAccount(name));
    auto names = keyNames();
    // std::erase drops every copy of the name, not just the first.
    std::erase(names, name);
    m_settings.setValue(std::string(keyNamesKey), names);
    if (activeKeyName() == name) {
        // The list is read back after the write. When it is empty, the active name becomes empty,
        // and activeToken then returns nothing.
        const auto remaining = keyNames();
        m_settings.setValue(std::string(activeKeyNameKey), remaining.empty() ? std::string{} : remaining.front());
    }
}

void ShippoKeys::migrateIfNeeded()
{
    // Any listed name ends the migration, so the older token is never read again once one key is
    // named.
    if (!keyNames().empty()) {
        return;
    }
    const auto legacy = m_keychain.get(std::string(legacyTokenAccount));
    if (!legacy || legacy->empty()) {
        return;
    }
    // The name follows the token's mode: a token with the test prefix becomes "Test Mode", any
    // other "Live Mode".
    const std::string name = isTestToken(*legacy) ? "Test Mode" : "Live Mode";
    try {
        set(*legacy, name);
    }
    catch (const Error&) {
        // Readers of the active key run this: a keyring that cannot store leaves the old layout
        // as it was (no name registered), and the next read tries again.
        return;
    }
    // set makes the name active only when no name is. This makes it active even when a stale
    // active name is already stored.
    m_settings.setValue(std::string(activeKeyNameKey), name);
}

std::optional<std::string> ShippoKeys::activeToken()
{
    migrateIfNeeded();
    const auto name = activeKeyName();
    if (name.empty()) {
        return std::nullopt;
    }
    return m_keychain.get(tokenAccount(name));
}

std::optional<std::string> ShippoKeys::tokenOfMode(bool test, const std::string& preferredName)
{
    migrateIfNeeded();
    // Candidates are tried in order: the preferred name, then the active name, then every listed
    // name. A name that appears twice is simply checked twice.
    std::vector<std::string> names{preferredName, activeKeyName()};
    const std::vector<std::string> listed = keyNames();
    names.insert(names.end(), listed.begin(), listed.end());
    for (const std::string& name : names) {
        // Only listed names: a name from outside never picks an account of the keyring.
        if (name.empty() || std::find(listed.begin(), listed.end(), name) == listed.end()) {
            continue;
        }
        const auto token = m_keychain.get(tokenAccount(name));
        // An unreadable token, or one of the other mode, moves the search on to the next
        // candidate.
        if (token && !token->empty() && isTestToken(*token) == test) {
            return token;
        }
    }
    return std::nullopt;
}

bool ShippoKeys::isTestMode()
{
    const auto token = activeToken();
    // With no readable active token, the mode counts as test.
    return !token || isTestToken(*token);
}

std::string ShippoKeys::fingerprint(std::string_view token)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int size = 0;
    // A one-shot SHA-256 of the token's bytes; any failure throws instead of returning a partial
    // fingerprint.
    if (EVP_Digest(token.data(), token.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1) {
        throw SystemError("The key's fingerprint could not be computed.");
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    // SHA-256 gives 32 bytes and only the first 16 are kept, so the result is 32 hex characters.
    for (unsigned int i = 0; i < std::min(size, 16U); ++i) {
        // High nibble first, so a byte 0xA3 becomes "a3".
        text += digits[digest[i] >> 4];
        text += digits[digest[i] & 0x0F];
    }
    return text;
}

ShippoKeys::FingerprintToken ShippoKeys::tokenOfFingerprint(std::string_view fingerprint)
{
    migrateIfNeeded();
    FingerprintToken found;
    // An empty fingerprint matches nothing and reads no token, so unreadable stays false.
    if (fingerprint.empty()) {
        return found;
    }
    for (const std::string& name : keyNames()) {
        const auto token = m_keychain.get(tokenAccount(name));
        if (!token || token->empty()) {
            // The flag is kept but the loop goes on, so a later match still returns with
            // unreadable false.
            found.unreadable = true;
        }
        else if (ShippoKeys::fingerprint(*token) == fingerprint) {
            return {token, false};
        }
    }
    return found;
}

ShippoKeys::ModeKeys ShippoKeys::keysOfMode(bool test)
{
    migrateIfNeeded();
    ModeKeys keys = ModeKeys::None;
    for (const std::string& name : keyNames()) {
        const auto token = m_keychain.get(tokenAccount(name));
        if (!token || token->empty()) {
            // As in tokenOfFingerprint, a readable key of the mode found later still wins over an
            // earlier unreadable one.
            keys = ModeKeys::Unreadable;
        }
        else if (isTestToken(*token) == test) {
            return ModeKeys::Readable;
        }
    }
    return keys;
}

bool ShippoKeys::isTestToken(std::string_view token) noexcept
{
    // The comparison is exact, so a token whose prefix differs only in case counts as live.
    return token.starts_with(testKeyPrefix);
}

} // namespace postwick::shipping
