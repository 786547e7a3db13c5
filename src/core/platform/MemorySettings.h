#pragma once

#include <map>
#include <mutex>

#include "core/platform/Settings.h"
#include "core/platform/SettingsObservers.h"

namespace postwick::platform {

// Settings held in memory: the core's own implementation and the tests' double.
class MemorySettings final : public Settings {
public:
    [[nodiscard]] std::optional<SettingValue> value(const std::string& key) const override;
    void setValue(const std::string& key, const SettingValue& value) override;
    void remove(const std::string& key) override;
    ObserverId addObserver(Observer observer) override;
    void removeObserver(ObserverId id) override;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, SettingValue> m_values;
    SettingsObservers m_observers;
};

} // namespace postwick::platform
