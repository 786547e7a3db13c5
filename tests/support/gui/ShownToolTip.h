#pragma once

#include <QString>

class QAbstractItemView;
class QModelIndex;

namespace postwick::test {

// Hovers a cell of the view and returns the text its tool tip shows, read as the tip's label
// reads it: markup is rendered when the tip looks like rich text.
[[nodiscard]] QString shownToolTip(QAbstractItemView& view, const QModelIndex& index);

} // namespace postwick::test
