#pragma once

#include <QColor>

namespace postwick::gui {

// The named colours the screens are described in, as they look in the dark appearance the
// application uses (the sign-in card alone is light).
class Colors final {
public:
    Colors() = delete;

    [[nodiscard]] static QColor orange() { return QColor(0xFF, 0x9F, 0x0A); }
    [[nodiscard]] static QColor red() { return QColor(0xFF, 0x45, 0x3A); }
    [[nodiscard]] static QColor green() { return QColor(0x32, 0xD7, 0x4B); }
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
