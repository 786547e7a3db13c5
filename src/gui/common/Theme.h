#pragma once

#include <QColor>
#include <QFont>

namespace postwick::gui {

// The named text styles and colours every screen is described in. A point of the layout is
// one logical pixel, for geometry and for type, so texts fit the fixed widths they are given.
// Colours are those of the dark appearance the application uses (the sign-in card alone is
// light).
class Theme final {
public:
    Theme() = delete;

    // Text styles, as pixel sizes of the application font.
    [[nodiscard]] static QFont title(QFont::Weight weight = QFont::Normal) { return sized(22, weight); }
    [[nodiscard]] static QFont title2(QFont::Weight weight = QFont::Normal) { return sized(17, weight); }
    [[nodiscard]] static QFont title3(QFont::Weight weight = QFont::Normal) { return sized(15, weight); }
    [[nodiscard]] static QFont groupHeading() { return sized(16, QFont::Bold); }
    [[nodiscard]] static QFont headline() { return sized(13, QFont::Bold); }
    [[nodiscard]] static QFont body(QFont::Weight weight = QFont::Normal) { return sized(14, weight); }
    [[nodiscard]] static QFont callout(QFont::Weight weight = QFont::Normal) { return sized(12, weight); }
    [[nodiscard]] static QFont footnote(QFont::Weight weight = QFont::Normal) { return sized(10, weight); }
    [[nodiscard]] static QFont caption(QFont::Weight weight = QFont::Normal) { return sized(10, weight); }
    [[nodiscard]] static QFont caption2(QFont::Weight weight = QFont::Normal) { return sized(10, weight); }
    // The two lines of a row in a pull-down menu.
    [[nodiscard]] static QFont menuTitle() { return sized(13); }
    [[nodiscard]] static QFont menuDetail() { return sized(11); }
    [[nodiscard]] static QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
    {
        QFont font;
        font.setPixelSize(pixels);
        font.setWeight(weight);
        return font;
    }
    // Digits of equal width, for amounts that line up in a column.
    [[nodiscard]] static QFont tabularDigits(QFont font)
    {
        font.setFamilies({QStringLiteral("DejaVu Sans")});
        return font;
    }

    // Colours.
    // The navy of the header and the sign-in screen.
    [[nodiscard]] static QColor brand() { return QColor(0x1E, 0x2D, 0x52); }
    [[nodiscard]] static QColor orange() { return QColor(0xFF, 0x9F, 0x0A); }
    [[nodiscard]] static QColor red() { return QColor(0xFF, 0x45, 0x3A); }
    [[nodiscard]] static QColor green() { return QColor(0x32, 0xD7, 0x4B); }
    [[nodiscard]] static QColor teal() { return QColor(0x40, 0xC8, 0xE0); }
    [[nodiscard]] static QColor accent() { return QColor(0x0A, 0x84, 0xFF); }
    [[nodiscard]] static QColor text() { return Qt::white; }
    [[nodiscard]] static QColor secondaryText() { return white(0.55); }
    // Text on the light sign-in card.
    [[nodiscard]] static QColor lightSecondaryText() { return QColor(0, 0, 0, 128); }
    [[nodiscard]] static QColor lightRed() { return QColor(0xFF, 0x3B, 0x30); }
    [[nodiscard]] static QColor white(double opacity)
    {
        QColor color(Qt::white);
        color.setAlphaF(static_cast<float>(opacity));
        return color;
    }
};

} // namespace postwick::gui
