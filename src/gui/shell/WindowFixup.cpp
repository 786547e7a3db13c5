/*
 * Turns each recorded window state into its launch geometry: invisible windows get an empty entry,
 * and visible ones are widened, then placed with placedInside.
 */
#include "gui/shell/WindowFixup.h"

#include <algorithm>

#include "gui/shell/ScreenPlacement.h"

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
        // Width is raised only: 1200×800 becomes 1550×800 before placement, while 1800 wide stays
        // 1800.
        size.setWidth(std::max(size.width(), fixedUpWidth));
        result.emplace_back(placedInside(size, window.frame, screen));
    }
    return result;
}

} // namespace postwick::gui::shell
