/*
 * Stores settings in a mutex-guarded map and passes the key of each change to the registered
 * observers.
 */
#include "core/platform/MemorySettings.h"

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
    // Observers are told after the lock is released, so one can read the setting back without
    // deadlocking; this runs on every call, even when the stored value does not change.
    m_observers.notify(key);
}

void MemorySettings::remove(const std::string& key)
{
    {
        std::lock_guard lock(m_mutex);
        // Removing an absent key returns before any observer is told.
        if (m_values.erase(key) == 0) {
            return;
        }
    }
    m_observers.notify(key);
}

Settings::ObserverId MemorySettings::addObserver(Observer observer)
{
    return m_observers.add(std::move(observer));
}

void MemorySettings::removeObserver(ObserverId id)
{
    m_observers.remove(id);
}

} // namespace postwick::platform
