#include "core/platform/SettingsObservers.h"

#include <vector>

namespace postwick::platform {

Settings::ObserverId SettingsObservers::add(Settings::Observer observer)
{
    std::lock_guard lock(m_mutex);
    const Settings::ObserverId id = m_next++;
    m_observers.emplace(id, std::move(observer));
    return id;
}

void SettingsObservers::remove(Settings::ObserverId id)
{
    std::lock_guard lock(m_mutex);
    m_observers.erase(id);
}

void SettingsObservers::notify(const std::string& key) const
{
    // Called outside the lock so that observers may read settings or remove themselves.
    // Each is looked up again just before its call: an earlier observer may have removed
    // it, and its owner may be gone.
    std::vector<Settings::ObserverId> ids;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, observer] : m_observers) {
            ids.push_back(id);
        }
    }
    for (const Settings::ObserverId id : ids) {
        Settings::Observer observer;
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
