#include "gui/shell/WindowFixup.h"

#include <algorithm>

namespace postwick::gui::shell {

std::vector<std::optional<QRect>> fixUpWindows(const std::vector<WindowState>& windows, const QRect& screen)
{
    std::vector<std::optional<QRect>> result;
    result.reserve(windows.size());
    for (const WindowState& window : windows) {
        if (!window.visible) {
            result.emplace_back();
            continue;
        }
        QSize size = window.geometry.size();
        if (size.width() < fixedUpWidth) {
            size.setWidth(fixedUpWidth);
        }
        size = size.boundedTo(screen.size());
        QRect placed(QPoint(), size);
        placed.moveCenter(screen.center());
        // QRect's centre rounds down; keep the left edge inside the screen either way.
        placed.moveLeft(std::max(screen.left(), screen.left() + (screen.width() - size.width()) / 2));
        placed.moveTop(std::max(screen.top(), screen.top() + (screen.height() - size.height()) / 2));
        result.emplace_back(placed);
    }
    return result;
}

} // namespace postwick::gui::shell
