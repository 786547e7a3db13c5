#pragma once

#include <memory>

#include "core/platform/Settings.h"

namespace postwick::gui {

namespace detail {
struct QtSettingsState;
class LockedSettings;
struct LockedSettingsDeleter {
    void operator()(LockedSettings* settings) const;
};
} // namespace detail

// User preferences in QSettings: organisation "Northvale", application "Postwick", user
// scope, the platform's own format (~/.config/Northvale/Postwick.conf on Linux).
//
// The INI backend reads every scalar back as text, so each value is stored as text with
// a type tag that survives a restart (the same text on every platform):
//   bool                      "bool:true" / "bool:false"
//   std::int64_t              "int:<decimal>"
//   double                    "double:<shortest text that reads back exactly>" (also inf, nan)
//   std::string               "string:<text>"           (UTF-8; invalid bytes become U+FFFD)
//   std::vector<std::string>  "list:<JSON array of strings>"
// A value without a known tag, or whose tagged text does not parse (a hand-edited file,
// another writer), is read as the text it holds, or as a list when the backend gives one:
// present, but not a Boolean or a number. Only the tag makes a Boolean, so "bool:true" is
// a Boolean and "string:true" or a bare "true" is text. Absent keys give nothing.
//
// Keys are the dotted setting names ("printer.zebraQueue"). Safe to call from any thread.
// A change reaches the file from the main event loop soon after it is made, and at the
// latest when this object is destroyed.
// Every QtSettings in the process over the same file hears every change made through
// any of them; observers are called on the main thread: at once when the change is made
// on the main thread, otherwise from the main event loop.
class QtSettings final : public platform::Settings {
public:
    QtSettings();
    ~QtSettings() override;
    QtSettings(const QtSettings&) = delete;
    QtSettings& operator=(const QtSettings&) = delete;

    [[nodiscard]] std::optional<platform::SettingValue> value(const std::string& key) const override;
    void setValue(const std::string& key, const platform::SettingValue& value) override;
    void remove(const std::string& key) override;
    ObserverId addObserver(Observer observer) override;
    void removeObserver(ObserverId id) override;

private:
    std::unique_ptr<detail::LockedSettings, detail::LockedSettingsDeleter> m_store;
    std::shared_ptr<detail::QtSettingsState> m_state;
};

} // namespace postwick::gui
