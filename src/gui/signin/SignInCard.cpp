#include "gui/signin/SignInCard.h"

#include <QGraphicsDropShadowEffect>
#include <QPainter>
#include <QPainterPath>

#include "gui/common/Theme.h"

namespace postwick::gui::signin {

SignInCard::SignInCard(QWidget* parent)
    : QWidget(parent)
{
    setPalette(lightPalette(palette()));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 0);
    shadow->setColor(QColor(0, 0, 0, 20));
    setGraphicsEffect(shadow);
}

QPalette SignInCard::lightPalette(QPalette palette)
{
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
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0, 0, 0, 90));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0, 0, 0, 90));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0, 0, 0, 90));
    return palette;
}

void SignInCard::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(shape, Qt::white);
}

} // namespace postwick::gui::signin
