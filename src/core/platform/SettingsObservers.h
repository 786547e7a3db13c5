#pragma once

#include <map>
#include <mutex>
#include <string>

#include "core/platform/Settings.h"

namespace postwick::platform {

// The observers of one Settings implementation. Safe to call from any thread.
class SettingsObservers final {
public:
    Settings::ObserverId add(Settings::Observer observer);
    void remove(Settings::ObserverId id);
    // Calls every observer with the key that changed.
    void notify(const std::string& key) const;

private:
    mutable std::mutex m_mutex;
    std::map<Settings::ObserverId, Settings::Observer> m_observers;
    Settings::ObserverId m_next = 1;
};

} // namespace postwick::platform
