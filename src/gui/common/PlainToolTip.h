#pragma once

#include <QString>
#include <QVariant>

namespace postwick::gui {

// Outside text (names, addresses, services, tracking numbers, error details) as a tool tip.
// QToolTip renders anything that looks like markup as rich text, so the text is escaped; and
// it word-wraps rich text at a width of its own choosing, which broke even a short name at its
// hyphen, so the tip keeps the text's own lines and makes no others.
[[nodiscard]] inline QString plainToolTipText(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// A table cell's text as its tool tip.
[[nodiscard]] inline QVariant plainToolTip(const QVariant& display)
{
    const QString text = plainToolTipText(display.toString());
    return text.isEmpty() ? QVariant() : QVariant(text);
}

} // namespace postwick::gui
