/*
 * Finishes start-up once the main window exists. It brings the window forward, switches the
 * application to the Fusion style with a fixed dark palette, resets the address-book mode setting,
 * loads the window icon, and schedules fixUpWindowsNow() after fixUpDelayMs. That pass collects
 * each parentless top-level window, records its visibility, geometry and frame margins, and lets
 * fixUpWindows decide a corrected rectangle against the available area of that window's screen.
 * Corrections are applied as full geometry where the platform allows placing, and as size only on
 * Wayland.
 */
#include "gui/shell/AppDelegate.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QScreen>
#include <QStyleFactory>
#include <QTimer>
#include <QWidget>

#include "core/platform/Settings.h"
#include "gui/brand/AppResources.h"
#include "gui/common/Theme.h"
#include "gui/shell/ScreenPlacement.h"
#include "gui/shell/WindowFixup.h"

namespace postwick::gui::shell {

AppDelegate::AppDelegate(QApplication& application, platform::Settings& settings, QObject* parent)
    : QObject(parent)
    , m_application(application)
    , m_settings(settings)
{
}

void AppDelegate::didFinishLaunching(QWidget& mainWindow)
{
    mainWindow.raise();
    mainWindow.activateWindow();
    m_application.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    // The palette is set after the style, since setting a style can replace the application
    // palette with the style's own.
    m_application.setPalette(darkPalette());
    // Every launch opens the New Label sidebar on the portal's invoices, whatever was chosen last.
    m_settings.setValue("addressbook.mode", std::string("quillon"));
    // With this as the context object, the call is dropped if the delegate is destroyed before the
    // timer fires. The lambda captures nothing, so it works on whatever windows exist at that
    // moment.
    QTimer::singleShot(fixUpDelayMs, this, [] { fixUpWindowsNow(); });
    // A missing resource or an icon that loads as null leaves the default window icon in place.
    if (const auto icon = brand::AppResources::image(QStringLiteral("icon"))) {
        const QIcon loaded(*icon);
        if (!loaded.isNull()) {
            QApplication::setWindowIcon(loaded);
        }
    }
}

void AppDelegate::fixUpWindowsNow()
{
    std::vector<QWidget*> windows;
    std::vector<WindowState> states;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // Popups and tooltips are skipped, so only real windows are corrected.
        if (!widget->isWindow() || widget->windowType() == Qt::Popup || widget->windowType() == Qt::ToolTip) {
            continue;
        }
        // A sheet or an alert belongs to the window it was put over and keeps its content's size.
        if (widget->parentWidget() != nullptr) {
            continue;
        }
        windows.push_back(widget);
        // The states vector is filled in step with the windows vector, so both share one index.
        states.push_back({widget->isVisible(), widget->geometry(), frameMarginsOf(*widget)});
    }
    // Wayland places windows itself: sizes only there.
    const bool mayPlace = QGuiApplication::platformName() != QLatin1String("wayland");
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QScreen* screen = windows[i]->screen();
        // A window with no screen has nothing to be measured against and is left alone.
        if (screen == nullptr) {
            continue;
        }
        // Each state is passed alone, so each window is checked against its own screen. An empty
        // result means the window is left as it is.
        const auto fixed = fixUpWindows({states[i]}, screen->availableGeometry()).front();
        if (!fixed) {
            continue;
        }
        if (mayPlace) {
            windows[i]->setGeometry(*fixed);
        }
        else {
            windows[i]->resize(fixed->size());
        }
    }
}

QPalette AppDelegate::darkPalette()
{
    QPalette palette;
    const QColor window(0x1E, 0x1E, 0x20);
    const QColor base(0x2A, 0x2A, 0x2D);
    const QColor button(0x3A, 0x3A, 0x3D);
    const QColor text(0xEC, 0xEC, 0xEE);
    const QColor dim(0x80, 0x80, 0x85);
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, QColor(0x32, 0x32, 0x35));
    palette.setColor(QPalette::ToolTipBase, base);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, dim);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, button);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Theme::red());
    palette.setColor(QPalette::Link, Theme::accent());
    palette.setColor(QPalette::Highlight, Theme::accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, QColor(0x4A, 0x4A, 0x4D));
    palette.setColor(QPalette::Mid, QColor(0x2E, 0x2E, 0x30));
    palette.setColor(QPalette::Dark, QColor(0x16, 0x16, 0x18));
    palette.setColor(QPalette::Shadow, Qt::black);
    // Disabled text, window text and button text take the same dim colour as placeholder text.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        palette.setColor(QPalette::Disabled, role, dim);
    }
    return palette;
}

} // namespace postwick::gui::shell
