/*
 * Wraps a secret store as per-account text items, hiding unreadable values and turning empty
 * writes into removals.
 */
#include "core/shipping/Keychain.h"

#include "core/platform/SecretStore.h"
#include "core/text/Characters.h"

namespace postwick::shipping {

Keychain::Keychain(platform::SecretStore& store)
    : m_store(store)
{
}

std::optional<std::string> Keychain::get(const std::string& account) const
{
    auto value = m_store.read(account);
    // A stored value that is not valid UTF-8 is treated as absent.
    if (!value || !text::isValidUtf8(*value)) {
        return std::nullopt;
    }
    return value;
}

void Keychain::set(const std::string& value, const std::string& key)
{
    if (value.empty()) {
        m_store.remove(key);
        return;
    }
    m_store.write(key, value);
}

} // namespace postwick::shipping
