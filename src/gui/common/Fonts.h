#pragma once

#include <QFont>

namespace postwick::gui {

// The named text styles the screens are described in, as pixel sizes of the application
// font (a point of the layout is a logical pixel).
class Fonts final {
public:
    Fonts() = delete;

    [[nodiscard]] static QFont title(QFont::Weight weight = QFont::Normal) { return sized(22, weight); }
    [[nodiscard]] static QFont title2(QFont::Weight weight = QFont::Normal) { return sized(17, weight); }
    [[nodiscard]] static QFont headline() { return sized(13, QFont::Bold); }
    [[nodiscard]] static QFont body(QFont::Weight weight = QFont::Normal) { return sized(13, weight); }
    [[nodiscard]] static QFont callout(QFont::Weight weight = QFont::Normal) { return sized(12, weight); }
    [[nodiscard]] static QFont caption(QFont::Weight weight = QFont::Normal) { return sized(10, weight); }
    [[nodiscard]] static QFont caption2(QFont::Weight weight = QFont::Normal) { return sized(10, weight); }
    [[nodiscard]] static QFont sized(int pixels, QFont::Weight weight = QFont::Normal)
    {
        QFont font;
        font.setPixelSize(pixels);
        font.setWeight(weight);
        return font;
    }
};

} // namespace postwick::gui
