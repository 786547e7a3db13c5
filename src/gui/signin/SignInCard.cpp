/*
 * Draws a rounded white card and its soft shadow from one cached pixmap, which picture() rebuilds
 * only when the card's size or device pixel ratio changes. The card paints that pixmap offset by
 * shadowReach, so its own rectangle shows the card body. The parent calls paintShadowAround to
 * draw the same pixmap, clipped to the ring outside the card. Move and resize events keep
 * m_around, the card-plus-shadow rectangle in parent coordinates, current. They also repaint both
 * the old and new areas, so no stale shadow remains.
 */
#include "gui/signin/SignInCard.h"

#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "gui/common/Theme.h"

namespace postwick::gui::signin {

SignInCard::SignInCard(QWidget* parent)
    : QWidget(parent)
{
    // Set once at construction, over whatever palette the widget inherited.
    setPalette(lightPalette(palette()));
}

QPalette SignInCard::lightPalette(QPalette palette)
{
    // One dark text colour serves the window, text and button text roles.
    const QColor text(0x1D, 0x1D, 0x1F);
    palette.setColor(QPalette::Window, Qt::white);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, Qt::white);
    palette.setColor(QPalette::AlternateBase, QColor(0xF2, 0xF2, 0xF7));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 96));
    palette.setColor(QPalette::Button, QColor(0xF2, 0xF2, 0xF2));
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, Theme::accent());
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Light, Qt::white);
    palette.setColor(QPalette::Midlight, QColor(0xE5, 0xE5, 0xEA));
    palette.setColor(QPalette::Mid, QColor(0xC7, 0xC7, 0xCC));
    palette.setColor(QPalette::Dark, QColor(0x8E, 0x8E, 0x93));
    palette.setColor(QPalette::Shadow, QColor(0x3A, 0x3A, 0x3C));
    // Disabled roles get translucent black, e.g. the sign-in button's text while it cannot be
    // pressed.
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 90));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 90));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 90));
    return palette;
}

void SignInCard::paintShadowAround(QPainter& painter)
{
    // Inside its own edges the card paints itself.
    painter.save();
    // The clip is m_around less the card's own geometry, both in parent coordinates, intersected
    // with any clip already set; save and restore return the painter as it was.
    painter.setClipRegion(QRegion(m_around) - QRegion(geometry()), Qt::IntersectClip);
    // The pixmap starts shadowReach above and left of the card: a card at (100, 50) draws from
    // (90, 40).
    painter.drawPixmap(geometry().topLeft() - QPoint(shadowReach, shadowReach), picture());
    painter.restore();
}

void SignInCard::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    // The widget clips to its own rectangle, so only the card body of the pixmap shows here.
    painter.drawPixmap(QPoint(-shadowReach, -shadowReach), picture());
}

void SignInCard::moveEvent(QMoveEvent* event)
{
    QWidget::moveEvent(event);
    updateAround();
}

void SignInCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateAround();
}

const QPixmap& SignInCard::picture()
{
    const QSize whole = size().grownBy(QMargins(shadowReach, shadowReach, shadowReach, shadowReach));
    const qreal scale = devicePixelRatioF();
    // Both the size and the ratio are compared, so moving to a screen with another ratio rebuilds
    // the picture too. A 380×300 card gives a whole of 400×320.
    if (m_picture.deviceIndependentSize().toSize() == whole && m_picture.devicePixelRatio() == scale) {
        return m_picture;
    }
    // The card's shape under the same drop shadow effect the card once wore, drawn once.
    QGraphicsScene scene;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(), QSizeF(size())), cornerRadius, cornerRadius);
    QGraphicsPathItem* card = scene.addPath(shape, Qt::NoPen, Qt::white);
    // The item takes ownership of the effect, and the local scene deletes the item when it goes.
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setBlurRadius(shadowReach);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 20));
    card->setGraphicsEffect(shadow);
    // Allocated in device pixels (400×320 at ratio 2 becomes 800×640), then tagged with the ratio
    // so it paints at 400×320.
    m_picture = QPixmap(whole * scale);
    m_picture.setDevicePixelRatio(scale);
    m_picture.fill(Qt::transparent);
    QPainter painter(&m_picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area(QPointF(0, 0), QSizeF(whole));
    // The source rectangle is shifted by -shadowReach, so the shape drawn at the scene origin
    // lands shadowReach in from each pixmap edge, leaving room for the blur.
    scene.render(&painter, area, area.translated(-shadowReach, -shadowReach));
    return m_picture;
}

void SignInCard::updateAround()
{
    QWidget* parent = parentWidget();
    // Without a parent there is nothing to repaint, and m_around stays as it was.
    if (parent == nullptr) {
        return;
    }
    // The old area is invalidated before m_around moves, so the shadow's previous place is
    // cleared.
    parent->update(m_around);
    m_around = geometry().marginsAdded(QMargins(shadowReach, shadowReach, shadowReach, shadowReach));
    parent->update(m_around);
}

} // namespace postwick::gui::signin
