#pragma once

#include <QPixmap>
#include <QWidget>

class QPainter;

namespace postwick::gui::signin {

// The sign-in screen's white card with rounded corners and a soft shadow. It keeps the light
// appearance inside the dark application: its palette reaches its rows whatever the
// application's palette is when it is built, which a style sheet on it would stop.
class SignInCard final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SignInCard)

public:
    static constexpr qreal cornerRadius = 12;
    // How far the shadow reaches beyond the card's edges.
    static constexpr int shadowReach = 10;

    explicit SignInCard(QWidget* parent = nullptr);

    // The light appearance's colours over `palette`.
    [[nodiscard]] static QPalette lightPalette(QPalette palette);

    // Paints the part of the shadow that falls around the card, with `painter` on its parent.
    void paintShadowAround(QPainter& painter);

protected:
    void paintEvent(QPaintEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The card and its shadow in one picture, made again only when the card's size changes: a
    // shadow blurred on every repaint held the main thread for each key and spinner frame.
    const QPixmap& picture();
    // The parent's area under the shadow, where the card was and where it is.
    void updateAround();

    QPixmap m_picture;
    QRect m_around;
};

} // namespace postwick::gui::signin
