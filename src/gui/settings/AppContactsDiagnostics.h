#pragma once

#include "gui/settings/ContactsDiagnostics.h"

namespace postwick::platform {
class Settings;
}

namespace postwick::gui::settings {

// The diagnostics of the application's contacts reader. The folder in use is the
// "contacts.folder" setting, else "contacts" in the user's data folder.
//
// Merge hook: run() is to await AppState's contacts provider (`appleContacts().diagnostics()`)
// once that provider is on this branch's base; until then it reports that it has none.
class AppContactsDiagnostics final : public ContactsDiagnostics {
public:
    explicit AppContactsDiagnostics(const platform::Settings& settings);

    [[nodiscard]] QCoro::Task<QString> run() override;
    [[nodiscard]] QString folderInUse() const override;

private:
    const platform::Settings& m_settings;
};

} // namespace postwick::gui::settings
