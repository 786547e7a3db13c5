#pragma once

#include <QString>

class QAbstractItemView;
class QModelIndex;
class QPoint;

namespace postwick::test {

// Hovers a cell of the view and returns the text its tool tip shows, read as the tip's label
// reads it: markup is rendered when the tip looks like rich text.
[[nodiscard]] QString shownToolTip(QAbstractItemView& view, const QModelIndex& index);
// The same, hovering a point of the view's viewport.
[[nodiscard]] QString shownToolTip(QAbstractItemView& view, const QPoint& at);

} // namespace postwick::test
