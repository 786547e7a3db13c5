#pragma once

#include "gui/settings/ContactsDiagnostics.h"

namespace postwick::contacts {
class ContactsAddressProvider;
}

namespace postwick::platform {
class Settings;
}

namespace postwick::gui::settings {

// The diagnostics of the application's contacts reader. The folder in use is the
// "contacts.folder" setting, else "contacts" in the user's data folder.
class AppContactsDiagnostics final : public ContactsDiagnostics {
public:
    AppContactsDiagnostics(contacts::ContactsAddressProvider& provider, const platform::Settings& settings);

    [[nodiscard]] QCoro::Task<QString> run() override;
    [[nodiscard]] QString folderInUse() const override;

private:
    contacts::ContactsAddressProvider& m_provider;
    const platform::Settings& m_settings;
};

} // namespace postwick::gui::settings
