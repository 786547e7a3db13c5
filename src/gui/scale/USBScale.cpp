/*
 * Turns the watcher's events into Qt properties: each event is applied to the tracker, the
 * tracker's state before and after is compared, and one signal is emitted for each property that
 * changed. The getters read the tracker's current state.
 */
#include "gui/scale/USBScale.h"

#include "core/scale/WeightText.h"

namespace postwick::gui::scale {

USBScale::USBScale(platform::Executor& executor, platform::SystemLog& log, postwick::scale::HidDeviceSource& source,
                   QObject* parent)
    : QObject(parent)
    , m_watcher(source, executor, log, [this](const postwick::scale::ScaleEvent& event) { apply(event); })
{
}

USBScale::~USBScale() = default;

void USBScale::start()
{
    m_watcher.start();
}

QString USBScale::deviceName() const
{
    return QString::fromStdString(m_tracker.state().deviceName);
}

QString USBScale::display() const
{
    const auto& state = m_tracker.state();
    return QString::fromStdString(postwick::scale::scaleDisplayText(state.ounces, state.connected));
}

QStringList USBScale::unreadableScales() const
{
    QStringList paths;
    for (const auto& path : m_tracker.unreadable()) {
        paths.append(QString::fromStdString(path));
    }
    return paths;
}

void USBScale::apply(const postwick::scale::ScaleEvent& event)
{
    // These are copies, not references, because the tracker's state is about to change and the
    // comparison needs the old values.
    const auto before = m_tracker.state();
    const auto unreadableBefore = m_tracker.unreadable();
    m_tracker.apply(event);
    const auto& after = m_tracker.state();
    if (after.connected != before.connected) {
        emit connectedChanged();
    }
    if (after.stable != before.stable) {
        emit stableChanged();
    }
    // ounces is optional, so a change between none and a value counts too, as when a removal turns
    // 12.5 into none.
    if (after.ounces != before.ounces) {
        emit ouncesChanged();
    }
    if (after.deviceName != before.deviceName) {
        emit deviceNameChanged();
    }
    // The list of unreadable paths is compared as a whole, so a change in its order or content
    // raises the signal.
    if (m_tracker.unreadable() != unreadableBefore) {
        emit unreadableScalesChanged();
    }
}

} // namespace postwick::gui::scale
