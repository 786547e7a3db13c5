/*
 * A label that keeps the whole text but shows it on one line, cut with an ellipsis to its current
 * width, with the full text as its tooltip. setFullText and every resize both run elide again.
 */
#include "gui/common/ElidedLabel.h"

#include <algorithm>

#include <QFontMetrics>
#include <QResizeEvent>

#include "gui/common/PlainToolTip.h"

namespace postwick::gui {

ElidedLabel::ElidedLabel(QWidget* parent)
    : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setWordWrap(false);
    // The Ignored width lets layouts shrink it below its text, and minimumSizeHint backs this with
    // a zero minimum width.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text)
{
    if (text == m_fullText) {
        return;
    }
    m_fullText = text;
    setToolTip(plainToolTipText(text));
    elide();
    updateGeometry();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const
{
    // Wants room for the whole line, but takes what the layout can spare.
    const QFontMetrics metrics(font());
    QString line = m_fullText;
    // Newlines become spaces, so the width is measured on the single line that is shown.
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return {metrics.horizontalAdvance(line) + 2, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    QString line = m_fullText;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // This calls QLabel::setText directly, which leaves m_fullText untouched.
    QLabel::setText(fontMetrics().elidedText(line, Qt::ElideRight, std::max(0, width())));
}

} // namespace postwick::gui
