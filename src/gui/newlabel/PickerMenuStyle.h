#pragma once

#include <QProxyStyle>

namespace postwick::gui::newlabel {

// Draws the rows of a PickerMenu: a check column, the row's picture at its own size centred
// in one square, then the title over a smaller second line. Separators, hover and keyboard
// highlighting come from the menu and the base style.
class PickerMenuStyle final : public QProxyStyle {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PickerMenuStyle)

public:
    PickerMenuStyle() = default;
    ~PickerMenuStyle() override = default;

    // The side of the square every picture is centred in.
    void setSquare(int square) { m_square = square; }

    [[nodiscard]] QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                         const QWidget* widget) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override;

private:
    int m_square = 0;
};

} // namespace postwick::gui::newlabel
