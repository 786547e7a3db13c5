/*
 * Paints a clickable rounded tile from a named image, with an optional name and badge drawn over
 * it and an outline that shows selection. Size hints come from the fixed tile size and the
 * measured widths of the badge and name text. So setCarrierName asks the layout for new geometry,
 * while setSelected only repaints. paintEvent clips the picture and text to the rounded shape,
 * then strokes the outline after lifting the clip.
 */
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
    // Narrower than the tile only where its row has no more room; never taller or wider.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // m_badge is already set by the initializer list, so this hint already includes a wide badge.
    // The tile can shrink from this size but never grow past it.
    setMaximumSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setEnabled(!disabled);
    // Only a successful load sets m_picture; otherwise it stays null and paintEvent draws no
    // picture.
    if (auto picture = AppResources::nsImage(image, 280)) {
        m_picture = *picture;
    }
    setAccessibleName(image);
    // An empty action connects nothing, so a click then only emits the button's own signals.
    if (action) {
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
}

QSize CarrierButton::sizeHint() const
{
    return {std::max(kWidth, badgeWidth()), kHeight};
}

QSize CarrierButton::minimumSizeHint() const
{
    // The picture stays legible down to three quarters of the tile's width; the badge and the
    // name stay whole.
    const int name = m_name.isEmpty() ? 0 : QFontMetrics(nameFont()).horizontalAdvance(m_name) + 2 * kBadgeInset;
    // Example: 140 * 3 / 4 = 105, so a tile with no badge or name can shrink to 105 wide. A longer
    // badge or name raises that floor to its own width.
    return {std::max({kWidth * 3 / 4, badgeWidth(), name}), kHeight};
}

int CarrierButton::badgeWidth() const
{
    if (!m_badge) {
        return 0;
    }
    // Example: badge text 120 wide needs 120 + 10 + 16 = 146, more than 140, so sizeHint widens
    // the tile to 146.
    return QFontMetrics(badgeFont()).horizontalAdvance(*m_badge) + 2 * kBadgePadding + 2 * kBadgeInset;
}

void CarrierButton::setCarrierName(const QString& name)
{
    m_name = name;
    setAccessibleName(name);
    // minimumSizeHint depends on the name, so the layout must query the hints again.
    updateGeometry();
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
    // The half-pixel inset puts a 1-pixel outline stroked on this shape onto whole pixels inside
    // the widget.
    const QRectF tile = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(tile, 9, 9);

    painter.save();
    painter.setClipPath(shape);
    if (!m_picture.isNull()) {
        QImage picture = m_picture;
        if (!isEnabled()) {
            // The grey conversion drops transparency, so the original's alpha is copied back to
            // keep the picture's transparent parts.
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
            // This reserves the badge's height plus its 2-point margin, so the name centres in the
            // space above the badge.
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
            // With a name, the badge is pinned 2 points above the bottom edge, under the name.
            // Without a name, it stays centred.
            box.moveBottom(tile.bottom() - 2);
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 140));
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(Theme::orange());
        painter.drawText(box, Qt::AlignCenter, *m_badge);
    }
    painter.restore();

    // This is drawn after restore, so the outline is not clipped. Selection uses a 4-wide accent
    // pen in place of the thin, faint one.
    QPen outline = m_selected ? QPen(Theme::accent(), 4) : QPen(Theme::white(0.55 * 0.35), 1);
    painter.setPen(outline);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shape);
}

} // namespace postwick::gui::brand
