#pragma once

#include <optional>
#include <vector>

#include <QMargins>
#include <QRect>

namespace postwick::gui::shell {

struct WindowState {
    bool visible = false;
    QRect geometry;
    // What the window manager's frame adds on each side.
    QMargins frame;
};

// The launch fix-up of the windows open at the time: every visible window narrower than
// 1550 is widened to 1550 (origin and height kept), and every visible window is centred
// on the screen with its frame inside the screen's available area, shrunk where it does not
// fit. Invisible windows get nothing (untouched). The result is in the order of `windows`.
[[nodiscard]] std::vector<std::optional<QRect>> fixUpWindows(const std::vector<WindowState>& windows,
                                                             const QRect& screen);

inline constexpr int fixedUpWidth = 1550;

} // namespace postwick::gui::shell
