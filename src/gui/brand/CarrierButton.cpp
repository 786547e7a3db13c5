#include "gui/brand/CarrierButton.h"

#include <algorithm>
#include <utility>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "gui/brand/AppResources.h"
#include "gui/common/Theme.h"

namespace postwick::gui::brand {
namespace {

constexpr int kWidth = 140;
constexpr int kHeight = 37;
// The badge's text is padded by 5 points each side and kept 8 points from the tile's edges.
constexpr int kBadgePadding = 5;
constexpr int kBadgeInset = 8;

QFont badgeFont()
{
    return Theme::sized(11, QFont::Black);
}

QFont nameFont()
{
    return Theme::sized(13, QFont::Bold);
}

} // namespace

CarrierButton::CarrierButton(QString image, bool selected, bool disabled, std::optional<QString> badge,
                             std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent)
    , m_selected(selected)
    , m_badge(std::move(badge))
{
    int width = kWidth;
    if (m_badge) {
        const int badgeWidth = QFontMetrics(badgeFont()).horizontalAdvance(*m_badge) + 2 * kBadgePadding;
        width = std::max(width, badgeWidth + 2 * kBadgeInset);
    }
    setFixedSize(width, kHeight);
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

void CarrierButton::setCarrierName(const QString& name)
{
    m_name = name;
    setAccessibleName(name);
    update();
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
        // Fitted to the tile; a tile widened for its badge is covered across, not left with
        // empty sides.
        const bool widened = width() > kWidth;
        QSizeF fitted =
            QSizeF(picture.size()).scaled(tile.size(), widened ? Qt::KeepAspectRatioByExpanding : Qt::KeepAspectRatio);
        QRectF target(QPointF(), fitted);
        target.moveCenter(tile.center());
        painter.setOpacity(isEnabled() ? 1.0 : 0.35);
        painter.drawImage(target, picture);
        painter.setOpacity(1.0);
    }
    const bool named = !m_name.isEmpty();
    const QFontMetricsF badgeMetrics(badgeFont());
    const qreal badgeHeight = badgeMetrics.height() + 2;
    if (named) {
        // Above the badge, or centred on a tile without one.
        QRectF line = tile;
        if (m_badge) {
            line.setBottom(tile.bottom() - 2 - badgeHeight);
        }
        painter.setFont(nameFont());
        painter.setPen(isEnabled() ? QColor(Qt::black) : Theme::secondaryText());
        painter.drawText(line, Qt::AlignCenter, m_name);
    }
    if (m_badge) {
        painter.setFont(badgeFont());
        QRectF box(0, 0, badgeMetrics.horizontalAdvance(*m_badge) + 2 * kBadgePadding, badgeHeight);
        box.moveCenter(tile.center());
        if (named) {
            box.moveBottom(tile.bottom() - 2);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(Theme::orange());
        painter.drawText(box, Qt::AlignCenter, *m_badge);
    }
    painter.restore();

    QPen outline = m_selected ? QPen(Theme::accent(), 4) : QPen(Theme::white(0.55 * 0.35), 1);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace postwick::gui::brand
