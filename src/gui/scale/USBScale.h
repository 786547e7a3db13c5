#pragma once

#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

#include "core/scale/ScaleTracker.h"
#include "core/scale/ScaleWatcher.h"

namespace postwick::platform {
class Executor;
class SystemLog;
} // namespace postwick::platform

namespace postwick::scale {
class HidDeviceSource;
} // namespace postwick::scale

namespace postwick::gui::scale {

// The USB postal scale as the screens see it. Every property changes on the main thread
// only, when the watcher's event is run there by the executor, and each real change is
// announced once by its signal (connected, stable, ounces, deviceName, in that order).
class USBScale final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(USBScale)
    Q_PROPERTY(bool connected READ connected NOTIFY connectedChanged)
    Q_PROPERTY(bool stable READ stable NOTIFY stableChanged)
    Q_PROPERTY(std::optional<double> ounces READ ounces NOTIFY ouncesChanged)
    Q_PROPERTY(QString deviceName READ deviceName NOTIFY deviceNameChanged)
    Q_PROPERTY(QStringList unreadableScales READ unreadableScales NOTIFY unreadableScalesChanged)
public:
    // Watches `source` (which, with the executor and the log, outlives the scale); nothing
    // is read until start().
    USBScale(platform::Executor& executor, platform::SystemLog& log, postwick::scale::HidDeviceSource& source,
             QObject* parent = nullptr);
    ~USBScale() override;

    // Starts the watcher's thread; later calls do nothing.
    void start();

    // A matching scale is attached.
    [[nodiscard]] bool connected() const { return m_tracker.state().connected; }
    // The last report of the current scale said stable (at zero or with a weight).
    [[nodiscard]] bool stable() const { return m_tracker.state().stable; }
    // The last accepted weight in ounces, never negative; none before the first and after a removal.
    [[nodiscard]] std::optional<double> ounces() const { return m_tracker.state().ounces; }
    // The current scale's product name ("USB Scale" when it gives none); empty while none is attached.
    [[nodiscard]] QString deviceName() const;
    // The weight as shown in status lines: "1 lb 14.0 oz", "—" without a reading, "No scale".
    [[nodiscard]] QString display() const;
    // Device paths of scales that are plugged in but cannot be opened (no access to their
    // /dev/hidraw node); empty once each opens or goes away.
    [[nodiscard]] QStringList unreadableScales() const;

    // The watcher, for tests that step its rounds by hand instead of start().
    [[nodiscard]] postwick::scale::ScaleWatcher& watcher() { return m_watcher; }

signals:
    void connectedChanged();
    void stableChanged();
    void ouncesChanged();
    void deviceNameChanged();
    void unreadableScalesChanged();

private:
    void apply(const postwick::scale::ScaleEvent& event);

    postwick::scale::ScaleTracker m_tracker;
    // Last, so that it stops before the state it feeds goes away.
    postwick::scale::ScaleWatcher m_watcher;
};

} // namespace postwick::gui::scale
