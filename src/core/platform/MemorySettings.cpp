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
    // Call observers outside the lock so they may read settings themselves.
    std::vector<Observer> observers;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, observer] : m_observers) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        observer(key);
    }
}

} // namespace postwick::platform
