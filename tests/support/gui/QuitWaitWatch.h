#pragma once

// Watches, while the event loop runs, for the window the application shows when a quit waits
// for label purchases.

#include <functional>
#include <utility>

#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace postwick::test {

class QuitWaitWatch final {
public:
    // `shown` is called once, with the wait window, when it first shows.
    explicit QuitWaitWatch(std::function<void(QWidget&)> shown)
        : m_shown(std::move(shown))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            QWidget* waiting = shownWindow();
            if (waiting == nullptr || m_reported) {
                return;
            }
            m_reported = true;
            m_shown(*waiting);
        });
        m_timer.start(10);
    }

    // Whether the window has shown.
    [[nodiscard]] bool reported() const noexcept { return m_reported; }

    [[nodiscard]] static QWidget* shownWindow()
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("quitWaitWindow") && widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }

private:
    std::function<void(QWidget&)> m_shown;
    QTimer m_timer;
    bool m_reported = false;
};

} // namespace postwick::test
