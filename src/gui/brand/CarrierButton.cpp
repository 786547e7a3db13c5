#include "gui/brand/CarrierButton.h"

#include <utility>

#include <QPainter>
#include <QPainterPath>

#include "gui/brand/AppResources.h"
#include "gui/common/Theme.h"

namespace postwick::gui::brand {

CarrierButton::CarrierButton(QString image, bool selected, bool disabled, std::optional<QString> badge,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_badge(std::move(badge))
{
    setFixedSize(140, 37);
    setCursor(Qt::PointingHandCursor);
    setEnabled(!disabled);
    if (auto picture = AppResources::nsImage(image, 280)) {
        m_picture = *picture;
    }
    setAccessibleName(image);
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

void CarrierButton::setSelected(bool selected)
{
    if (selected != m_selected) {
        m_selected = selected;
        update();
    }
}

void CarrierButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(tile, 9, 9);

    painter.save();
    painter.setClipPath(shape);
    if (!m_picture.isNull()) {
        QImage picture = m_picture;
        if (!isEnabled()) {
            picture = picture.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
            picture.setAlphaChannel(m_picture.convertToFormat(QImage::Format_Alpha8));
        }
        QSizeF fitted = QSizeF(picture.size()).scaled(tile.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(tile.center());
        painter.setOpacity(isEnabled() ? 1.0 : 0.35);
        painter.drawImage(target, picture);
        painter.setOpacity(1.0);
    }
    if (m_badge) {
        QFont font = Theme::sized(11, QFont::Black);
        painter.setFont(font);
        const QFontMetricsF metrics(font);
        // A long support name ends in an ellipsis inside the tile rather than cut at both sides.
        const QString text = metrics.elidedText(*m_badge, Qt::ElideRight, tile.width() - 20);
        QRectF box(0, 0, metrics.horizontalAdvance(text) + 10, metrics.height() + 2);
        box.moveCenter(tile.center());
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(Theme::orange());
        painter.drawText(box, Qt::AlignCenter, text);
    }
    painter.restore();

    QPen outline = m_selected ? QPen(Theme::accent(), 4) : QPen(Theme::white(0.55 * 0.35), 1);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace postwick::gui::brand
