#pragma once

#include <chrono>

#include <QCoreApplication>
#include <QEvent>
#include <QInputEvent>
#include <QObject>

#include "core/platform/Clock.h"

namespace postwick::test {

// Stamps every key event with the test's clock, as the window system stamps keys with its own:
// keys typed "8 ms apart" on a fake clock say so however long the loaded machine took to send
// them.
class ClockKeyStamps final : public QObject {
public:
    explicit ClockKeyStamps(const platform::Clock& clock)
        : m_clock(clock)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* /*watched*/, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
            event->type() == QEvent::ShortcutOverride) {
            const auto stamp = std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now().time_since_epoch());
            static_cast<QInputEvent*>(event)->setTimestamp(static_cast<quint64>(stamp.count()));
        }
        return false;
    }

private:
    const platform::Clock& m_clock;
};

} // namespace postwick::test
