#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace postwick::platform {

// A stored setting: absent is distinct from false, zero or empty.
using SettingValue = std::variant<bool, std::int64_t, double, std::string, std::vector<std::string>>;

// User preferences (keys are dotted: "printer.zebraQueue"). Safe to call from any thread.
// Typed readers give nothing when the key is absent or holds another type.
class Settings {
public:
    using Observer = std::function<void(const std::string& key)>;
    using ObserverId = std::uint64_t;

    virtual ~Settings() = default;

    [[nodiscard]] virtual std::optional<SettingValue> value(const std::string& key) const = 0;
    virtual void setValue(const std::string& key, const SettingValue& value) = 0;
    virtual void remove(const std::string& key) = 0;

    // Observers hear of every change by key; the GUI implementation calls them on the main thread.
    virtual ObserverId addObserver(Observer observer) = 0;
    virtual void removeObserver(ObserverId id) = 0;

    [[nodiscard]] std::optional<bool> boolValue(const std::string& key) const;
    [[nodiscard]] std::optional<std::int64_t> intValue(const std::string& key) const;
    [[nodiscard]] std::optional<double> doubleValue(const std::string& key) const;
    [[nodiscard]] std::optional<std::string> stringValue(const std::string& key) const;
    [[nodiscard]] std::optional<std::vector<std::string>> stringListValue(const std::string& key) const;
};

} // namespace postwick::platform
