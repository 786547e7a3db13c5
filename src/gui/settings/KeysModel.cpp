/*
 * Keeps the key section's view of the stored carrier-API keys. refreshKeys reads the key names and
 * the active name from settings and each key's token from the keychain, derives the TEST flags and
 * the status line, then emits changed and calls the announce callback. The user actions addKey,
 * chooseActiveKey and removeKey write through ShippoKeys or settings and end in refreshKeys, so
 * the cached state is rebuilt after every change. On a keyring error the refresh runs first and
 * the error status is then written over its result.
 */
#include "gui/settings/KeysModel.h"

#include <optional>
#include <string>

#include "core/Error.h"
#include "core/platform/Settings.h"
#include "core/shipping/Keychain.h"
#include "core/shipping/ShippoKeys.h"
#include "core/text/Trim.h"

namespace postwick::gui::settings {
namespace {

using shipping::ShippoKeys;

// The keychain account a key's token is stored under: the ShippoKeys prefix followed by the
// untrimmed name.
std::string tokenAccount(const QString& name)
{
    return std::string(ShippoKeys::tokenAccountPrefix) + name.toStdString();
}

std::string trimmedName(const QString& name)
{
    return text::trimmed(name.toStdString(), text::TrimSet::BlanksAndTabs);
}

// Names lose only blanks and tabs, while tokens also lose newlines, so a pasted token with a
// trailing line break is still stored.
std::string trimmedToken(const QString& token)
{
    return text::trimmed(token.toStdString(), text::TrimSet::WhitespaceAndNewlines);
}

} // namespace

KeysModel::KeysModel(shipping::ShippoKeys& keys, shipping::Keychain& keychain, platform::Settings& settings,
                     std::function<void()> announce, QObject* parent)
    : QObject(parent)
    , m_keys(keys)
    , m_keychain(keychain)
    , m_settings(settings)
    , m_announce(std::move(announce))
{
}

QStringList KeysModel::pickerEntries() const
{
    QStringList entries = m_keyNames;
    // With no listed names the active name is left out. Otherwise a stale active name, say "Old"
    // beside ["Live", "Test"], becomes a third entry so the picker can still show it.
    if (!m_keyNames.isEmpty() && !m_keyNames.contains(m_activeKeyName)) {
        entries.append(m_activeKeyName);
    }
    return entries;
}

bool KeysModel::isTestKey(const QString& name) const
{
    const auto found = m_testKeys.find(name);
    return found != m_testKeys.end() && found->second;
}

QString KeysModel::statusLine() const
{
    return m_tokenStatus.isEmpty() ? keychainFootnote : m_tokenStatus;
}

bool KeysModel::statusIsAlarming() const
{
    return m_failed || m_tokenStatus.contains(QStringLiteral("LIVE"));
}

void KeysModel::refreshKeys()
{
    // Migration runs before the names are read, so the reads below see its result.
    m_keys.migrateIfNeeded();
    const auto names =
        m_settings.stringListValue(std::string(ShippoKeys::keyNamesKey)).value_or(std::vector<std::string>{});
    m_keyNames.clear();
    for (const std::string& name : names) {
        m_keyNames.append(QString::fromStdString(name));
    }
    m_activeKeyName = QString::fromStdString(
        m_settings.stringValue(std::string(ShippoKeys::activeKeyNameKey)).value_or(std::string{}));

    // One keyring read per key; the active key's status comes from the same read.
    m_testKeys.clear();
    std::optional<std::string> activeToken;
    for (const QString& name : m_keyNames) {
        // A duplicated name is read from the keychain only once, and its first result stands.
        if (m_testKeys.contains(name)) {
            continue;
        }
        const auto token = m_keychain.get(tokenAccount(name));
        m_testKeys[name] = token && ShippoKeys::isTestToken(*token);
        if (name == m_activeKeyName) {
            activeToken = token;
        }
    }
    // An active name that is not in the list still gets its own keychain read, so its badge and
    // the status line follow its token.
    if (!m_activeKeyName.isEmpty() && !m_keyNames.contains(m_activeKeyName)) {
        activeToken = m_keychain.get(tokenAccount(m_activeKeyName));
        m_testKeys[m_activeKeyName] = activeToken && ShippoKeys::isTestToken(*activeToken);
    }

    // The failure flag is cleared on every refresh; the failure paths below set it again after
    // refreshKeys returns.
    m_failed = false;
    // A missing token and an empty one both give the no-key status.
    if (!activeToken || activeToken->empty()) {
        m_tokenStatus = noKeyStatus;
    }
    else if (ShippoKeys::isTestToken(*activeToken)) {
        m_tokenStatus =
            QStringLiteral("“%1” active — TEST key, labels are free and not valid postage.").arg(m_activeKeyName);
    }
    else {
        m_tokenStatus = QStringLiteral("“%1” active — LIVE key, labels cost real money.").arg(m_activeKeyName);
    }
    Q_EMIT changed();
    if (m_announce) {
        m_announce();
    }
}

bool KeysModel::canAdd(const QString& name, const QString& token)
{
    return !trimmedName(name).empty() && !token.isEmpty();
}

bool KeysModel::addKey(const QString& name, const QString& token)
{
    const std::string keyName = trimmedName(name);
    const std::string keyToken = trimmedToken(token);
    // Both values are checked after trimming, so whitespace-only input stores nothing.
    if (keyName.empty() || keyToken.empty()) {
        return false;
    }
    try {
        m_keys.set(keyToken, keyName);
    }
    catch (const Error& error) {
        // Nothing was registered: a name without its token would pass for the active key.
        refreshKeys();
        // The flag and message are set after refreshKeys, which would otherwise reset them, and
        // changed is emitted again so the view shows the error.
        m_failed = true;
        m_tokenStatus = QStringLiteral("Couldn't store the key: ") + QString::fromStdString(error.what());
        Q_EMIT changed();
        return false;
    }
    // The new key becomes active only after the keychain write succeeded.
    m_settings.setValue(std::string(ShippoKeys::activeKeyNameKey), keyName);
    refreshKeys();
    return true;
}

void KeysModel::chooseActiveKey(const QString& name)
{
    // Choosing the already active key writes nothing and skips the keychain reads.
    if (name == m_activeKeyName) {
        return;
    }
    m_settings.setValue(std::string(ShippoKeys::activeKeyNameKey), name.toStdString());
    refreshKeys();
}

void KeysModel::removeKey(const QString& name)
{
    try {
        m_keys.deleteKey(name.toStdString());
    }
    catch (const Error& error) {
        // Same order as addKey's failure path: rebuild the state, then overwrite the status with
        // the error.
        refreshKeys();
        m_failed = true;
        m_tokenStatus = QStringLiteral("Couldn't remove the key: ") + QString::fromStdString(error.what());
        Q_EMIT changed();
        return;
    }
    refreshKeys();
}

} // namespace postwick::gui::settings
