#pragma once

#include <QString>
#include <QTextDocument>
#include <QVariant>

namespace postwick::gui {

// A table cell's text as its tool tip. QToolTip renders anything that looks like markup as rich
// text, and the cells hold outside text (names, addresses, services, tracking numbers).
[[nodiscard]] inline QVariant plainToolTip(const QVariant& display)
{
    const QString text = display.toString();
    if (text.isEmpty()) {
        return {};
    }
    return Qt::convertFromPlainText(text);
}

} // namespace postwick::gui
