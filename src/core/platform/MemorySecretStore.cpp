/*
 * Holds secrets in a mutex-guarded map from account to secret.
 */
#include "core/platform/MemorySecretStore.h"

namespace postwick::platform {

std::optional<std::string> MemorySecretStore::read(const std::string& account) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_items.find(account);
    if (it == m_items.end()) {
        return std::nullopt;
    }
    return it->second;
}

void MemorySecretStore::write(const std::string& account, const std::string& secret)
{
    std::lock_guard lock(m_mutex);
    // Writing an empty secret removes the item, as remove() does, so read() never returns an empty
    // value from this store.
    if (secret.empty()) {
        m_items.erase(account);
    }
    else {
        m_items[account] = secret;
    }
}

void MemorySecretStore::remove(const std::string& account)
{
    std::lock_guard lock(m_mutex);
    m_items.erase(account);
}

} // namespace postwick::platform
