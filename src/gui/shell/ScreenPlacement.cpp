#include "gui/shell/ScreenPlacement.h"

#include <algorithm>

#include <QApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <QWindow>

namespace postwick::gui::shell {

QRect placedInside(QSize size, const QMargins& frame, const QRect& available)
{
    const QSize room = available.marginsRemoved(frame).size().expandedTo(QSize(1, 1));
    const QSize inner = size.boundedTo(room);
    const QSize outer = inner.grownBy(frame);
    // The left and top edges stay inside the area even when the frame alone is wider.
    const int left = available.left() + std::max(0, (available.width() - outer.width()) / 2);
    const int top = available.top() + std::max(0, (available.height() - outer.height()) / 2);
    return {QPoint(left + frame.left(), top + frame.top()), inner};
}

namespace {

// The frame the platform reports for a window it has made: a window manager's only once it has
// framed the window.
QMargins frameOf(const QWidget& window)
{
    const QWindow* handle = window.windowHandle();
    return handle != nullptr ? handle->frameMargins() : QMargins();
}

} // namespace

QMargins frameMarginsOf(const QWidget& window)
{
    if (const QMargins own = frameOf(window); !own.isNull()) {
        return own;
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->windowType() == Qt::Window && other->isVisible()) {
            if (const QMargins shown = frameOf(*other); !shown.isNull()) {
                return shown;
            }
        }
    }
    // Nothing shown yet: the frame is known only once the window manager has drawn one.
    const int border = 4;
    return {border, window.style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border, border, border};
}

void placeOnScreen(QWidget& window, const QScreen& screen)
{
    // Made now, so that a platform that knows its frames before showing says so.
    (void)window.winId();
    window.setGeometry(placedInside(window.size(), frameMarginsOf(window), screen.availableGeometry()));
}

} // namespace postwick::gui::shell
