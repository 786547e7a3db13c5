#pragma once

#include "gui/common/DesktopServices.h"

namespace postwick::platform {
class AppPaths;
class Clock;
class Prompter;
class Settings;
class Sleeper;
struct DeploymentConfig;
} // namespace postwick::platform

namespace postwick::printing {
class LabelPrinter;
}

namespace postwick::shipping {
class Keychain;
class ShippoClient;
class ShippoKeys;
} // namespace postwick::shipping

namespace postwick::stores {
class BoxStore;
class ErrorLog;
class LocalAddressStore;
class PendingLabelRetry;
class SenderStore;
class ShipmentLog;
} // namespace postwick::stores

namespace postwick::contacts {
class ContactsAddressProvider;
}

namespace postwick::gui::portal {
class QuillonAuth;
}

namespace postwick::gui::scale {
class USBScale;
}

namespace postwick::gui::state {

// The long-lived services the composition root builds and lends to the application state,
// in the order they are built. Each one outlives the state.
struct AppServices {
    const platform::DeploymentConfig& config;
    platform::Settings& settings;
    platform::Prompter& prompter;
    const platform::Clock& clock;
    stores::ErrorLog& errorLog;
    shipping::Keychain& keychain;
    shipping::ShippoKeys& keys;
    portal::QuillonAuth& auth;
    shipping::ShippoClient& shippo;
    gui::scale::USBScale& scale;
    stores::ShipmentLog& log;
    // Where a bought label's row waits when the log cannot take it.
    stores::PendingLabelRetry& pendingLabels;
    stores::SenderStore& senders;
    stores::BoxStore& boxes;
    stores::LocalAddressStore& addressBook;
    const printing::LabelPrinter& labelPrinter;
    contacts::ContactsAddressProvider& appleContacts;
    gui::DesktopServices desktop;
    // Where the data folder and the other programs' folders (Endicia's) are.
    const platform::AppPaths& paths;
    // Pauses of work off the GUI thread (the look-ups of a purchase whose answer was lost).
    platform::Sleeper& sleeper;
};

} // namespace postwick::gui::state
