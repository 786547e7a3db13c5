#pragma once

#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>

namespace postwick::gui {

// The width at which a line edit shows its whole placeholder, frame and text margins included
// (as QLineEdit sizes itself for its text).
[[nodiscard]] inline int placeholderWidth(const QLineEdit& edit)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.rect = edit.rect();
    option.lineWidth = edit.hasFrame() ? edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit) : 0;
    const QMargins margins = edit.textMargins();
    // QLineEdit keeps two pixels of its own on each side of the text, and a pixel for the caret.
    const int text =
        edit.fontMetrics().horizontalAdvance(edit.placeholderText()) + margins.left() + margins.right() + 2 * 2 + 1;
    const QSize contents(text, edit.fontMetrics().height());
    return edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, contents, &edit).width();
}

} // namespace postwick::gui
