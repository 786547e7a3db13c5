/*
 * Paints a header button as a symbol above its caption, both centred, in one colour that dims
 * while the button is pressed. setBusy starts or stops a timer, and each tick advances a spinner
 * angle and repaints. While busy, paintEvent draws a rotating arc in place of the symbol.
 */
#include "gui/brand/HeaderButton.h"

#include <algorithm>

#include <QPainter>
#include <QTimer>

#include "gui/brand/SystemSymbols.h"
#include "gui/common/Theme.h"

namespace postwick::gui::brand {

HeaderButton::HeaderButton(const QString& symbol, const QString& title, QWidget* parent)
    : QAbstractButton(parent)
    , m_symbol(symbol)
    , m_spinner(new QTimer(this))
{
    setText(title);
    setFont(Theme::caption());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Each 80 ms tick turns the spinner 30 degrees, so a full turn takes 12 ticks, or 960 ms.
    m_spinner->setInterval(80);
    connect(m_spinner, &QTimer::timeout, this, [this] {
        m_spinnerAngle = (m_spinnerAngle + 30) % 360;
        update();
    });
}

void HeaderButton::setColor(const QColor& color)
{
    if (color != m_color) {
        m_color = color;
        update();
    }
}

void HeaderButton::setBusy(bool busy)
{
    if (busy == m_busy) {
        return;
    }
    m_busy = busy;
    if (busy) {
        m_spinner->start();
    }
    else {
        m_spinner->stop();
    }
    update();
}

QSize HeaderButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // Example: a caption 40 wide gives a width of 44; a caption narrower than 19 still gets 23.
    // The height is always 19 + 3 + the font height.
    return {std::max(symbolSize, metrics.horizontalAdvance(text())) + 4, symbolSize + gap + metrics.height()};
}

void HeaderButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    // This centres the whole symbol-and-caption stack vertically in whatever height the button
    // gets.
    const int top = (height() - (symbolSize + gap + metrics.height())) / 2;
    const QRect symbolBox((width() - symbolSize) / 2, top, symbolSize, symbolSize);
    QColor colour = m_color;
    if (isDown()) {
        colour.setAlphaF(colour.alphaF() * 0.7F);
    }
    if (m_busy) {
        QPen pen(colour, 2);
        pen.setCapStyle(Qt::RoundCap);
        painter.setPen(pen);
        const QRect ring = symbolBox.adjusted(3, 3, -3, -3);
        // Qt measures angles in sixteenths of a degree, counter-clockwise. Negating the growing
        // angle makes the 270-degree arc turn clockwise, leaving a 90-degree gap.
        painter.drawArc(ring, -m_spinnerAngle * 16, 270 * 16);
    }
    else {
        const QPixmap icon = SystemSymbols::pixmap(m_symbol, symbolSize, colour, devicePixelRatioF());
        painter.drawPixmap(symbolBox.topLeft(), icon);
    }
    painter.setPen(colour);
    painter.setFont(font());
    painter.drawText(QRect(0, symbolBox.bottom() + 1 + gap, width(), metrics.height()), Qt::AlignHCenter | Qt::AlignTop,
                     text());
}

} // namespace postwick::gui::brand
