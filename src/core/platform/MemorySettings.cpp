#include "core/platform/MemorySettings.h"

#include <vector>

namespace postwick::platform {

std::optional<SettingValue> MemorySettings::value(const std::string& key) const
{
    std::lock_guard lock(m_mutex);
    auto it = m_values.find(key);
    if (it == m_values.end()) {
        return std::nullopt;
    }
    return it->second;
}

void MemorySettings::setValue(const std::string& key, const SettingValue& value)
{
    {
        std::lock_guard lock(m_mutex);
        m_values[key] = value;
    }
    notify(key);
}

void MemorySettings::remove(const std::string& key)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_values.erase(key) == 0) {
            return;
        }
    }
    notify(key);
}

Settings::ObserverId MemorySettings::addObserver(Observer observer)
{
    std::lock_guard lock(m_mutex);
    const ObserverId id = m_nextObserver++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void MemorySettings::removeObserver(ObserverId id)
{
    std::lock_guard lock(m_mutex);
    m_observers.erase(id);
}

void MemorySettings::notify(const std::string& key)
{
    // Call observers outside the lock so they may read settings themselves. Each is looked
    // up again just before its call: an earlier observer may have removed it, and its
    // owner may be gone.
    std::vector<ObserverId> ids;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, observer] : m_observers) {
            ids.push_back(id);
        }
    }
    for (const ObserverId id : ids) {
        Observer observer;
        {
            std::lock_guard lock(m_mutex);
            const auto found = m_observers.find(id);
            if (found == m_observers.end()) {
                continue;
            }
            observer = found->second;
        }
        observer(key);
    }
}

} // namespace postwick::platform
