#pragma once

#include <QObject>
#include <QPalette>

class QApplication;
class QWidget;

namespace postwick::platform {
class Settings;
}

namespace postwick::gui::shell {

// What the application does once it has started: brings the main window to the front, puts
// on the dark appearance, opens the address-book pane on the portal invoices, sets the
// window icon, and 0.4 s later fixes up the windows then shown (once).
class AppDelegate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    static constexpr int fixUpDelayMs = 400;

    AppDelegate(QApplication& application, platform::Settings& settings, QObject* parent = nullptr);

    void didFinishLaunching(QWidget& mainWindow);
    // Applies the fix-up to the application's windows now.
    static void fixUpWindowsNow();

    [[nodiscard]] static QPalette darkPalette();

private:
    QApplication& m_application;
    platform::Settings& m_settings;
};

} // namespace postwick::gui::shell
