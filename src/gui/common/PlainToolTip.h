#pragma once

#include <QString>
#include <QVariant>

namespace postwick::gui {

// Outside text (names, addresses, services, tracking numbers, error details) as a tool tip.
// QToolTip renders anything that looks like markup as rich text, so the text is escaped; and
// it word-wraps rich text at a width of its own choosing, which broke even a short name at its
// hyphen, so the tip keeps the text's own lines and breaks only a line wider than half the
// screen (a carrier's error body is one line of hundreds of characters), between words where
// it can.
[[nodiscard]] QString plainToolTipText(const QString& text);

// A table cell's text as its tool tip.
[[nodiscard]] QVariant plainToolTip(const QVariant& display);

} // namespace postwick::gui
