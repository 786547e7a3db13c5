#pragma once

#include <functional>
#include <map>

#include <QObject>
#include <QString>
#include <QStringList>

namespace postwick::platform {
class Settings;
}

namespace postwick::shipping {
class Keychain;
class ShippoKeys;
} // namespace postwick::shipping

namespace postwick::gui::settings {

// The carrier-API keys section: the key list, the active key, each key's TEST or LIVE badge
// and the status line, as last read by refreshKeys(). Tokens are read once per refresh and
// never kept; nothing here writes a setting except a user's action. Main thread only.
class KeysModel final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeysModel)
    Q_PROPERTY(QStringList keyNames READ keyNames NOTIFY changed)
    Q_PROPERTY(QString activeKeyName READ activeKeyName NOTIFY changed)
    Q_PROPERTY(QString tokenStatus READ tokenStatus NOTIFY changed)

public:
    static inline const QString noKeyStatus =
        QStringLiteral("No API key active. Add one below (Shippo dashboard → API → Developer keys).");
    static inline const QString keychainFootnote =
        QStringLiteral("Keys are stored in the macOS Keychain, never in a file.");

    // announce tells the application that the key state changed (the header and status strip).
    KeysModel(shipping::ShippoKeys& keys, shipping::Keychain& keychain, platform::Settings& settings,
              std::function<void()> announce, QObject* parent = nullptr);

    [[nodiscard]] const QStringList& keyNames() const noexcept { return m_keyNames; }
    [[nodiscard]] const QString& activeKeyName() const noexcept { return m_activeKeyName; }
    // The picker's entries: the key names, and the active name after them when it is not one.
    [[nodiscard]] QStringList pickerEntries() const;
    // By the token read at the last refresh; an unreadable or missing token counts as live.
    [[nodiscard]] bool isTestKey(const QString& name) const;
    [[nodiscard]] const QString& tokenStatus() const noexcept { return m_tokenStatus; }
    // The status line: tokenStatus, or the keychain footnote before the first refresh.
    [[nodiscard]] QString statusLine() const;
    // Red for a live key and for a refused keyring write; secondary otherwise.
    [[nodiscard]] bool statusIsAlarming() const;

    // Re-reads names, active name and tokens, then announces the change.
    void refreshKeys();
    // "Add Key" is enabled.
    [[nodiscard]] static bool canAdd(const QString& name, const QString& token);
    // Stores the token under the name and makes it active. True when the key was stored
    // (the entry fields are then emptied); false when the trimmed name or token is empty or
    // the keyring refused it, and the fields keep their text.
    bool addKey(const QString& name, const QString& token);
    // The user picked a key in the picker.
    void chooseActiveKey(const QString& name);
    void removeKey(const QString& name);

Q_SIGNALS:
    void changed();

private:
    shipping::ShippoKeys& m_keys;
    shipping::Keychain& m_keychain;
    platform::Settings& m_settings;
    std::function<void()> m_announce;
    QStringList m_keyNames;
    QString m_activeKeyName;
    std::map<QString, bool> m_testKeys;
    QString m_tokenStatus;
    bool m_failed = false;
};

} // namespace postwick::gui::settings
