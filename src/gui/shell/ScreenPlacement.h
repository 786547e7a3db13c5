#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>

class QScreen;
class QWidget;

namespace postwick::gui::shell {

// Where a window of `size` goes when its frame (title bar and borders) adds `frame`: centred
// in `available` with the frame inside it, shrunk where the area is too small. The result is
// the window's own geometry, frame excluded, as QWidget::setGeometry takes it.
[[nodiscard]] QRect placedInside(QSize size, const QMargins& frame, const QRect& available);

// The frame the window manager puts around `window`: its own once it has one, else that of a
// window already shown (they share one decoration), else a title bar and a thin border.
[[nodiscard]] QMargins frameMarginsOf(const QWidget& window);

// Moves and, if need be, shrinks `window` so that it sits whole, frame included, inside the
// available area of `screen` (the screen less its panels and docks).
void placeOnScreen(QWidget& window, const QScreen& screen);

} // namespace postwick::gui::shell
