#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "core/portal/ScanBurstMachine.h"
#include "gui/portal/QtFocusedEditor.h"

namespace postwick::platform {
class Clock;
class Executor;
class OneShotScheduler;
} // namespace postwick::platform

namespace postwick::gui::portal {

// The keyboard-wedge scanner listener: an application event filter that weighs every key
// press sent to a window, before any widget sees it, by the scanner burst rules. Keys that
// repeat, keys pressed while a popup or menu is open and keys meant for a password field or
// for a widget that weighs its own keys pass untouched and unseen. Keys held back from a
// field reach it before a click, a focus change or a shortcut acts on it. Main thread only.
class ScanWedgeListener final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ScanWedgeListener)
public:
    ScanWedgeListener(std::string_view shortLinkHost, const platform::Clock& clock,
                      platform::OneShotScheduler& scheduler, platform::Executor& mainQueue, QObject* parent = nullptr);
    ~ScanWedgeListener() override;

    // A widget whose property of this name is true weighs the keys typed into it itself.
    static constexpr const char* ownKeysProperty = "postwickWeighsOwnKeys";

    // Called on the main thread, inside the key handling or a timer.
    std::function<void(const std::string&)> onScan;
    std::function<void(const std::string&)> onNoise;

    // Installs the filter on the application; again does nothing.
    void start();
    // Removes it, withdraws the timers and gives held keys back.
    void stop();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct HeldKey {
        QPointer<QWidget> target;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };

    void releaseHeld();

    QtFocusedEditor m_editor;
    postwick::portal::ScanBurstMachine m_machine;
    std::vector<HeldKey> m_held;
    bool m_started = false;
};

} // namespace postwick::gui::portal
